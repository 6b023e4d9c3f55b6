use tavrin_derive::Choice;

// Reported before the shape of the variant.
#[derive(Choice)]
pub enum Name {
    #[asn1(extensible = "true")]
    Open,
}

fn main() {}
