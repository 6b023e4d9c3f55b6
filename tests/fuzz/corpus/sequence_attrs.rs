#[asn1(tag_mode = "IMPLICIT")]
pub struct S<'a, T: Clone = u8, const N: usize = 3> where T: Copy {
    #[asn1(context_specific = "0", optional = "true")] a: Option<u8>,
    #[asn1(type = "UTF8String")] b: &'a str,
    #[asn1(default = "Default::default")] c: Vec<Vec<u8>>,
    #[asn1(context_specific = "1", tag_mode = "EXPLICIT", extensible = "true", constructed = "true")] d: T,
}
