//! The RSA key types with unsigned big integers: hand-checked bytes, and the
//! keys that openssl writes (two and three primes, PEM and DER) read and
//! written back byte for byte. The openssl part is skipped where it is not
//! installed.

use std::path::{Path, PathBuf};
use std::process::Command;

use tavrin::asn1::UnsignedRef;
use tavrin::{pem, Decode, Encode, EncodePem, ErrorKind};
use tavrin_derive_user::pkix::{RsaPrivateKey, RsaPublicKey};

#[test]
fn hand_checked_public_keys() {
    let unsigned = |bytes| UnsignedRef::new(bytes).unwrap();
    // A modulus with its top bit set takes the zero octet; 65537 does not.
    let key = RsaPublicKey { modulus: unsigned(&[0xC5]), public_exponent: unsigned(&[0x01, 0x00, 0x01]) };
    let der = [0x30, 0x09, 0x02, 0x02, 0x00, 0xC5, 0x02, 0x03, 0x01, 0x00, 0x01];
    assert_eq!(key.to_der().unwrap(), der);
    assert_eq!(RsaPublicKey::from_der(&der).unwrap(), key);
    // The same modulus without the zero octet is negative.
    let negative = [0x30, 0x08, 0x02, 0x01, 0xC5, 0x02, 0x03, 0x01, 0x00, 0x01];
    assert_eq!(RsaPublicKey::from_der(&negative).unwrap_err().kind(), ErrorKind::IntegerOverflow);
    let padded = [0x30, 0x09, 0x02, 0x02, 0x00, 0x45, 0x02, 0x03, 0x01, 0x00, 0x01];
    assert_eq!(RsaPublicKey::from_der(&padded[..]).unwrap_err().kind(), ErrorKind::IntegerNonMinimal);
}

/// A fresh folder, removed when dropped.
struct TempDir(PathBuf);

impl Drop for TempDir {
    fn drop(&mut self) {
        let _ = std::fs::remove_dir_all(&self.0);
    }
}

/// Runs openssl in `dir`, or returns `None` when it is not installed.
fn openssl(dir: &Path, args: &[&str]) -> Option<()> {
    let out = Command::new("openssl").args(args).current_dir(dir).output().ok()?;
    assert!(out.status.success(), "openssl {}:\n{}", args.join(" "), String::from_utf8_lossy(&out.stderr));
    Some(())
}

#[test]
fn keys_that_openssl_writes_round_trip() {
    let dir = TempDir(std::env::temp_dir().join(format!("tavrin-user-rsa-{}", std::process::id())));
    std::fs::create_dir_all(&dir.0).unwrap();
    let run = |args: &[&str]| openssl(&dir.0, args);
    let text = |name: &str| std::fs::read_to_string(dir.0.join(name)).unwrap();
    for primes in ["2", "3"] {
        let primes_opt = format!("rsa_keygen_primes:{primes}");
        let made = run(&["genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-pkeyopt", &primes_opt, "-out", "key.pem"]);
        if made.is_none() {
            eprintln!("openssl is not installed: skipped");
            return;
        }
        run(&["rsa", "-in", "key.pem", "-traditional", "-out", "private.pem"]);
        run(&["rsa", "-in", "key.pem", "-traditional", "-outform", "DER", "-out", "private.der"]);
        run(&["rsa", "-in", "key.pem", "-RSAPublicKey_out", "-out", "public.pem"]);

        let private_pem = text("private.pem");
        let block = pem::decode(&private_pem).unwrap();
        assert_eq!(block.der(), std::fs::read(dir.0.join("private.der")).unwrap());
        let key: RsaPrivateKey<'_> = block.decode().unwrap();
        assert_eq!(key.to_pem().unwrap(), private_pem, "{primes} primes");
        assert_eq!(key.to_der().unwrap(), block.der());
        assert_eq!(key.modulus.bit_len(), 2048);
        assert_ne!(key.modulus.as_bytes()[0], 0, "the magnitude, without the sign octet");
        assert_eq!(u32::try_from(key.public_exponent).unwrap(), 65537);
        let others = key.other_prime_infos.as_ref().map_or(0, Vec::len);
        assert_eq!((key.version, others), if primes == "2" { (0, 0) } else { (1, 1) });

        let public_pem = text("public.pem");
        let block = pem::decode(&public_pem).unwrap();
        let public: RsaPublicKey<'_> = block.decode().unwrap();
        assert_eq!((public.modulus, public.public_exponent), (key.modulus, key.public_exponent));
        assert_eq!(public.to_pem().unwrap(), public_pem);
    }
}
