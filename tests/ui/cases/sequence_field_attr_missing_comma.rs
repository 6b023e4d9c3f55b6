use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct S<'a> {
    #[asn1(type = "UTF8String" optional = "true")]
    name: Option<&'a str>,
}

fn main() {}
