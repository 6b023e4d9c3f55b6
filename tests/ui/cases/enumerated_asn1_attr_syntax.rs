use tavrin_derive::Enumerated;

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
#[asn1(type)]
pub enum Reason {
    Unspecified = 0,
}

fn main() {}
