use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
pub struct S<'a> {
    #[asn1(type = "UTF8String")]
    a: &'a str,
    #[asn1(type = "utf8string")]
    b: &'a str,
}

fn main() {}
