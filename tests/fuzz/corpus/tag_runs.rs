pub struct S<'a> {
    #[asn1(context_specific = "0", default = "v1")] a: u8,
    b: Option<Foo<'a>>,
    #[asn1(context_specific = "2", optional = "true")] c: Option<u8>,
    #[asn1(type = "OCTET STRING", optional = "true")] d: Option<&'a [u8]>,
    e: ::core::option::Option<Box<dyn for<'x> Fn(&'x u8)>>,
    f: Bar<'a>,
}
