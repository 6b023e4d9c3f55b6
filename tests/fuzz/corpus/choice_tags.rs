pub enum E<'a> {
    #[asn1(context_specific = "1", tag_mode = "IMPLICIT")] A(u8),
    B(Foo<'a>),
    #[asn1(type = "UTCTime")] C(UtcTime),
    D(<u8 as Pick>::Out),
}
