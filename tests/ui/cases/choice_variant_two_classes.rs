use tavrin_derive::Choice;

#[derive(Choice)]
pub enum E {
    #[asn1(application = "1", private = "2")]
    A(u8),
}

#[derive(Choice)]
#[asn1(private = "2", context_specific = "2")]
pub enum F {
    A(u8),
}

#[derive(Choice)]
pub enum G {
    #[asn1(application = "1")]
    #[asn1(application = "1")]
    A(u8),
}

fn main() {}
