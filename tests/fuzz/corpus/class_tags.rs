#[asn1(application = "4294967295", tag_mode = "IMPLICIT")]
pub enum E<'a> {
    #[asn1(application = "1", tag_mode = "IMPLICIT")] A(u8),
    #[asn1(private = "300", constructed = "true")] B(Foo<'a>),
    #[asn1(context_specific = "1", application = "2")] C(u8),
    D(Bar),
}
