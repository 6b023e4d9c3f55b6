// A field written `Option<..>` with a tag but without `optional = "true"`:
// the error says so at the field. (A type of one's own named `Option`
// would pass the check.)
use tavrin_derive::Sequence;

#[derive(Sequence)]
pub struct Tagged {
    #[asn1(context_specific = "0")]
    pub x: Option<u8>,
}

fn main() {}
