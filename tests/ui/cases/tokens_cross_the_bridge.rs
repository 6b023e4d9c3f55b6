// The item reaches the kind check intact: raw identifiers, lifetimes, `>>`,
// `::`, `->` and the invisible groups of `macro_rules!` fragments all cross
// the bridge and parse, so the error lands on the (raw) name.
use tavrin_derive::Sequence;

macro_rules! declare {
    ($name:ident, $t:ty, $n:expr) => {
        #[derive(Sequence)]
        #[doc = "a doc comment arrives as an attribute"]
        pub(crate) enum $name<'a, T: ?Sized + 'a, const N: usize = { $n }>
        where
            T: ::core::fmt::Debug,
            for<'b> fn(&'b T) -> &'b T: Copy,
        {
            Typed(&'a $t),
            Nested(Option<Vec<Vec<u8>>>),
            Array([u8; N]),
            Raw { r#type: ::std::vec::Vec<&'a T>, r#match: fn(u8) -> u8 },
        }
    };
}

declare!(r#Config, Vec<Option<u8>>, 1 + 2);

fn main() {}
