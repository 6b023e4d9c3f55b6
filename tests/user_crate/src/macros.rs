//! Items that `macro_rules!` writes, their lifetimes passed in as fragments.

use tavrin::asn1::Utf8StringRef;
use tavrin_derive::{Choice, Sequence, ValueOrd};

macro_rules! declare {
    ($l:lifetime, $m:lifetime) => {
        /// A SEQUENCE whose lifetimes come from the macro's arguments.
        #[derive(Sequence, ValueOrd, Clone, Debug, PartialEq, Eq)]
        pub struct Named<$l: $m, $m> {
            /// `UTF8String`
            #[asn1(type = "UTF8String")]
            pub name: &$l str,
            /// `OCTET STRING`
            #[asn1(type = "OCTET STRING")]
            pub data: &$m [u8],
        }

        /// A CHOICE whose lifetime comes from the macro's argument.
        #[derive(Choice, Clone, Debug, PartialEq, Eq)]
        pub enum Text<$l> {
            /// `UTF8String`
            Utf8(Utf8StringRef<$l>),
            /// `[0] EXPLICIT Named`
            #[asn1(context_specific = "0")]
            Named(Named<$l, $l>),
        }
    };
}

declare!('a, 'b);
