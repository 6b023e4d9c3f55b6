union U { a: u8 } struct T(#[doc = "x"] pub(in crate::a) u8, r#type);
