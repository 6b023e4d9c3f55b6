struct S { #[asn1(optional = "true",,)] a: u8, #[asn1[type = "x" y]] b: u8, #[asn1 = "z"] c: u8, #[asn1(default = "a::<{b}>::c")] d: u8 }
