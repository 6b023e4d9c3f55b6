use tavrin::asn1::UtcTime;
use tavrin_derive::Choice;

// Without a tag number there is nothing to tag IMPLICIT: reported at the
// derive, even for a variant with a type keyword.
#[derive(Choice)]
#[asn1(tag_mode = "IMPLICIT")]
pub enum Time {
    #[asn1(context_specific = "0")]
    Tagged(u8),
    #[asn1(type = "UTCTime")]
    Utc(UtcTime),
}

fn main() {}
