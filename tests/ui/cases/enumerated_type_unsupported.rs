use tavrin_derive::Enumerated;

// The message repeats the string: quotes, backslashes, a newline, `"#` and
// non-ASCII text must all come out inside the one message.
#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
#[asn1(type = "q\"uo\\te\n\"# } ünï ✓")]
pub enum Reason {
    Unspecified = 0,
}

#[derive(Enumerated, Clone, Copy)]
#[repr(u8)]
#[asn1(type = r#"INTEGER"#, type = "integer")]
pub enum Version {
    V1 = 0,
}

fn main() {}
