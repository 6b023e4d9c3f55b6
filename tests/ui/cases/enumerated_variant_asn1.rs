use tavrin_derive::Enumerated;

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
pub enum Reason {
    Unspecified = 0,
    /// Documented.
    #[asn1(type = "INTEGER")]
    KeyCompromise = 1,
}

fn main() {}
