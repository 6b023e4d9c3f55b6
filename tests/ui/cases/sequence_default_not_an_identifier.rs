// A `default` path that no lexer of ours can vouch for: names that are no
// identifiers of the language, and raw forms of the path keywords, are
// refused at the literal instead of making the derive panic.
use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct Euro {
    #[asn1(default = "price_in_€")]
    a: u8,
}

#[derive(Sequence)]
pub struct RawCrate {
    #[asn1(default = "r#crate::f")]
    a: u8,
}

#[derive(Sequence)]
pub struct BadNumber {
    #[asn1(default = "f::<0x>")]
    a: u8,
}

// A Unicode name that is an identifier stays one.
fn défaut() -> u8 {
    1
}

#[derive(Sequence)]
pub struct Accented {
    #[asn1(default = "défaut")]
    a: u8,
}

fn main() {}
