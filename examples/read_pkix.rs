//! Reads X.509 certificates, CRLs, PKCS#10 requests and PKCS#8 private keys,
//! and the files kept beside them (CMS and PKCS#7 messages and `.p7b`
//! bundles, PKCS#12 files, encrypted private keys, OCSP requests and
//! responses, time-stamp requests, replies and tokens), with types written
//! with the four derives, and prints one row per object:
//! kind, common name, not-after (next update for a CRL), key algorithm,
//! extensions (`!` marks critical ones), and `ok` when the object decoded
//! in full and re-encoded byte for byte, or the error with its byte offset.
//! For the other kinds the columns hold what a user asks of each (signers
//! and digests, recipients and cipher, bags and friendly names, the OCSP
//! status of each certificate, a time-stamp's time, policy and serial).
//!
//! ```text
//! cargo run --release --example read_pkix -- [FILE or FOLDER]...
//! ```
//!
//! Files are PEM (any number of blocks, told apart by their labels) or DER
//! (each type tried in turn; DER that no type reads into is listed as
//! skipped with its first tags); folders are read recursively. Without an
//! argument it reads the system trust store, or, where there is none, the
//! certificate kept in the runtime's test data. Exits with status 1 when any
//! object failed.

use std::path::PathBuf;
use std::process::ExitCode;
use std::time::Instant;

mod pkix;

fn main() -> ExitCode {
    let start = Instant::now();
    let mut paths: Vec<PathBuf> = std::env::args_os().skip(1).map(PathBuf::from).collect();
    if paths.is_empty() {
        let kept = PathBuf::from(concat!(env!("CARGO_MANIFEST_DIR"), "/runtime/tests/data/cert.der"));
        let store = pkix::trust_store();
        match &store {
            Some(store) => println!("system trust store: {}", store.display()),
            None => println!("no system trust store found; reading the kept test certificate"),
        }
        paths.push(store.unwrap_or(kept));
    }
    let inputs = pkix::read(&paths);
    let (rows, skipped) = pkix::check_all(&inputs);
    print!("{}", pkix::table(&rows));
    for note in &skipped {
        println!("skipped {note}");
    }
    println!("{}", pkix::summary(&rows, start.elapsed().as_secs_f64()));
    if rows.is_empty() || rows.iter().any(|r| r.result.is_err()) {
        ExitCode::FAILURE
    } else {
        ExitCode::SUCCESS
    }
}
