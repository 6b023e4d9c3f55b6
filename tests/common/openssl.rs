//! Helpers for the tests over files that openssl writes: a scratch folder,
//! whether openssl is installed, and running it there.

use std::path::{Path, PathBuf};
use std::process::Command;

/// A fresh folder, removed when dropped.
pub struct TempDir(pub PathBuf);

impl TempDir {
    pub fn new(name: &str) -> TempDir {
        let dir = std::env::temp_dir().join(format!("tavrin-{name}-{}", std::process::id()));
        let _ = std::fs::remove_dir_all(&dir);
        std::fs::create_dir_all(&dir).unwrap();
        TempDir(dir)
    }
}

impl Drop for TempDir {
    fn drop(&mut self) {
        let _ = std::fs::remove_dir_all(&self.0);
    }
}

/// Whether openssl runs here; says so when it does not, for the skipped test.
pub fn have_openssl() -> bool {
    let found = Command::new("openssl").arg("version").output().is_ok_and(|o| o.status.success());
    if !found {
        eprintln!("openssl is not installed: skipping the tests over files it writes");
    }
    found
}

/// Runs openssl in `dir`; panics with its output when it fails.
pub fn openssl(dir: &Path, args: &[&str]) {
    let out = Command::new("openssl").args(args).current_dir(dir).output().unwrap();
    assert!(out.status.success(), "openssl {}:\n{}", args.join(" "), String::from_utf8_lossy(&out.stderr));
}

/// Runs openssl in `dir` with the arguments split at blanks, as [`openssl`].
pub fn openssl_words(dir: &Path, args: &str) {
    openssl(dir, &args.split_whitespace().collect::<Vec<_>>());
}
