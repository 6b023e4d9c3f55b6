//! Items the derives must reject, with the message and span as rustc prints
//! them. `TRYBUILD=overwrite cargo test` regenerates the .stderr files.

#[test]
fn ui() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("cases/*.rs");
}
