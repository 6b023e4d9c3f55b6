use tavrin_derive::Sequence;

/// A doc comment on a line that ends in CR LF.
#[derive(Sequence)]
pub struct Crlf {
    #[asn1(type = "UTF8String", colour = "blue")]
    pub a: String,
}
