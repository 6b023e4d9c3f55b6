use tavrin_derive::Sequence;

fn empty() -> &'static [u8] {
    &[]
}

#[derive(Sequence)]
pub struct S<'a> {
    #[asn1(type = "OCTET STRING", default = "empty")]
    data: &'a [u8],
}

fn main() {}
