#[repr(u8)]
#[asn1(type = "ENUMERATED")]
pub enum E<'a> {
    #[asn1(context_specific = "2")] A(u8) = 1,
    #[asn1(type = "UTCTime")] B(UtcTime),
    C(Option<&'a [u8]>),
    D { x: u8 },
    E = 0xff,
}
