//! Decodes and encodes the certificates of a PEM bundle (the system trust
//! store by default) through our derived types and through the peer's, the
//! same fields modelled, and times a loop that only walks every TLV header of
//! the same bytes as the floor. Rounds alternate the order of the five
//! measurements; each figure is the median over the rounds, in nanoseconds
//! per certificate; the ratios come last.
//!
//! ```text
//! runtime-bench [bundle.pem]     (env: BENCH_ROUNDS, default 51; BENCH_PASSES, default 4;
//!                                 BENCH_ONLY="decode tavrin" runs that task alone, for a profiler)
//! ```

mod ours;
mod peer;

use std::hint::black_box;
use std::time::Instant;

fn base64(text: &str) -> Vec<u8> {
    let value = |c: u8| match c {
        b'A'..=b'Z' => Some(c - b'A'),
        b'a'..=b'z' => Some(c - b'a' + 26),
        b'0'..=b'9' => Some(c - b'0' + 52),
        b'+' => Some(62),
        b'/' => Some(63),
        _ => None,
    };
    let mut out = Vec::new();
    let (mut acc, mut bits) = (0u32, 0);
    for six in text.bytes().filter_map(value) {
        acc = (acc << 6) | u32::from(six);
        bits += 6;
        if bits >= 8 {
            bits -= 8;
            out.push((acc >> bits) as u8);
        }
    }
    out
}

fn certificates(pem: &str) -> Vec<Vec<u8>> {
    let mut out = Vec::new();
    let mut body: Option<String> = None;
    for line in pem.lines() {
        match line.trim() {
            "-----BEGIN CERTIFICATE-----" => body = Some(String::new()),
            "-----END CERTIFICATE-----" => out.extend(body.take().map(|b| base64(&b))),
            text => {
                if let Some(body) = body.as_mut() {
                    body.push_str(text);
                }
            }
        }
    }
    out
}

/// Walks every TLV header: into constructed elements, over primitive ones.
/// Returns the number of headers (and 0 on malformed input).
fn walk(bytes: &[u8]) -> usize {
    let mut pos = 0;
    let mut count = 0;
    while pos < bytes.len() {
        let tag = bytes[pos];
        pos += 1;
        if tag & 0x1F == 0x1F {
            while pos < bytes.len() && bytes[pos] & 0x80 != 0 {
                pos += 1;
            }
            pos += 1;
        }
        let Some(&first) = bytes.get(pos) else { return 0 };
        pos += 1;
        let mut len = usize::from(first);
        if first & 0x80 != 0 {
            len = 0;
            for _ in 0..first & 0x7F {
                let Some(&octet) = bytes.get(pos) else { return 0 };
                len = (len << 8) | usize::from(octet);
                pos += 1;
            }
        }
        count += 1;
        if tag & 0x20 == 0 {
            pos += len;
        }
    }
    count
}

fn env(name: &str, default: usize) -> usize {
    std::env::var(name).ok().and_then(|v| v.parse().ok()).unwrap_or(default)
}

fn median(values: &mut [f64]) -> f64 {
    values.sort_by(|a, b| a.total_cmp(b));
    values[values.len() / 2]
}

fn main() {
    let path = std::env::args().nth(1).unwrap_or_else(|| "/etc/ssl/certs/ca-certificates.crt".into());
    let pem = std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("cannot read {path}: {e}"));
    let all = certificates(&pem);
    let (ours_oids, peer_oids) = (ours::Oids::new(), peer::Oids::new());

    // Only certificates that both decode, and both re-encode byte for byte.
    let mut certs = Vec::new();
    for (index, der) in all.iter().enumerate() {
        let ours = ours::decode(der, &ours_oids).map_err(|e| e.to_string()).and_then(|d| {
            let (again, _) = ours::encode(&d).map_err(|e| e.to_string())?;
            if again == *der { Ok(d.extensions.len()) } else { Err("re-encoding differs".into()) }
        });
        let peer = peer::decode(der, &peer_oids).map_err(|e| format!("{e:?}")).and_then(|d| {
            let (again, _) = peer::encode(&d).map_err(|e| format!("{e:?}"))?;
            if again == *der { Ok(d.extensions.len()) } else { Err("re-encoding differs".into()) }
        });
        match (ours, peer) {
            (Ok(a), Ok(b)) if a == b => certs.push(der.as_slice()),
            (ours, peer) => eprintln!("certificate {index} left out: ours {ours:?}, peer {peer:?}"),
        }
    }
    let ours_decoded: Vec<_> = certs.iter().map(|der| ours::decode(der, &ours_oids).unwrap()).collect();
    let peer_decoded: Vec<_> = certs.iter().map(|der| peer::decode(der, &peer_oids).unwrap()).collect();
    let bytes: usize = certs.iter().map(|der| der.len()).sum();
    println!("{} certificates of {} in {path}, {} bytes on average", certs.len(), all.len(), bytes / certs.len().max(1));

    let rounds = env("BENCH_ROUNDS", 51).max(1);
    let passes = env("BENCH_PASSES", 4).max(1);
    let per_cert = (passes * certs.len()) as f64;
    let tasks: [(&str, &dyn Fn()); 5] = [
        ("header walk", &|| {
            for der in &certs {
                black_box(walk(black_box(der)));
            }
        }),
        ("decode tavrin", &|| {
            for der in &certs {
                black_box(ours::decode(black_box(der), &ours_oids).is_ok());
            }
        }),
        ("decode peer", &|| {
            for der in &certs {
                black_box(peer::decode(black_box(der), &peer_oids).is_ok());
            }
        }),
        ("encode tavrin", &|| {
            for decoded in &ours_decoded {
                black_box(ours::encode(black_box(decoded)).map(|(v, n)| v.len() + n).ok());
            }
        }),
        ("encode peer", &|| {
            for decoded in &peer_decoded {
                black_box(peer::encode(black_box(decoded)).map(|(v, n)| v.len() + n).ok());
            }
        }),
    ];
    // For a profiler: one task alone, many times.
    if let Ok(only) = std::env::var("BENCH_ONLY") {
        let (_, task) = tasks.iter().find(|(name, _)| *name == only).unwrap_or_else(|| panic!("no task {only:?}"));
        for _ in 0..rounds * passes {
            task();
        }
        return;
    }
    let mut samples = vec![Vec::new(); tasks.len()];
    for (_, task) in &tasks {
        task(); // warm up
    }
    for round in 0..rounds {
        for i in 0..tasks.len() {
            let index = (i + round) % tasks.len();
            let task = tasks[index].1;
            let start = Instant::now();
            for _ in 0..passes {
                task();
            }
            samples[index].push(start.elapsed().as_nanos() as f64 / per_cert);
        }
    }
    let medians: Vec<f64> = samples.iter().map(|s| median(&mut s.clone())).collect();
    println!("ns per certificate, median of {rounds} alternating rounds of {passes} passes:");
    for ((name, _), value) in tasks.iter().zip(&medians) {
        println!("  {name:<14} {value:>8.0}");
    }
    // Each ratio is the median of the ratios within a round, whose
    // measurements are close in time: robust to a machine whose load drifts.
    let ratio = |a: usize, b: usize| {
        let mut ratios: Vec<f64> = samples[a].iter().zip(&samples[b]).map(|(x, y)| x / y).collect();
        median(&mut ratios)
    };
    println!("ratios, median over the rounds:");
    println!("decode tavrin/peer:        {:.2}", ratio(1, 2));
    println!("encode tavrin/peer:        {:.2}", ratio(3, 4));
    println!("decode tavrin/header walk: {:.1}", ratio(1, 0));
}
