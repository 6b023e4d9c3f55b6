use tavrin_derive::ValueOrd;

#[derive(ValueOrd)]
#[asn1(tag_mode = "IMPLICIT", type = "UTF8String")]
pub enum Name {
    Number(u8),
}

fn main() {}
