//! Derived types written as a user of the derives writes them. The tests in
//! `tests/` round-trip each through DER against hand-checked bytes.

pub mod generic;
pub mod macros;
pub mod names;
pub mod owned;
pub mod pkix;
pub mod tags;
