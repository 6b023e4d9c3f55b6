use tavrin_derive::{Sequence, ValueOrd};

#[derive(Sequence)]
pub struct A {
    #[asn1(application = "x")]
    a: u8,
}

#[derive(Sequence)]
pub struct B {
    #[asn1(private = "-1")]
    b: u8,
}

#[derive(ValueOrd)]
pub struct C {
    #[asn1(application = "4294967296")]
    c: u8,
}

#[derive(Sequence)]
#[asn1(private = "0x10")]
pub struct D {
    d: u8,
}

// `context_specific` keeps its 0 to 30, also on the type.
#[derive(Sequence)]
#[asn1(context_specific = "31")]
pub struct E {
    e: u8,
}

fn main() {}
