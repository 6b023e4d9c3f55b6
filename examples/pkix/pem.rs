//! PEM (RFC 7468): `-----BEGIN LABEL-----`, base64 lines, `-----END LABEL-----`,
//! any number of blocks per file with anything between them.

/// One block: its label, the line its BEGIN is on (from 1), and the decoded
/// bytes or why they could not be decoded.
pub struct Block {
    pub label: String,
    pub line: usize,
    pub der: Result<Vec<u8>, String>,
}

fn label_of<'t>(line: &'t str, marker: &str) -> Option<&'t str> {
    line.trim_end().strip_prefix(marker)?.strip_suffix("-----")
}

/// Whether `bytes` hold a PEM block (a BEGIN line at the start of a line).
pub fn has_blocks(bytes: &[u8]) -> bool {
    let text = String::from_utf8_lossy(bytes);
    text.lines().any(|line| label_of(line, "-----BEGIN ").is_some())
}

/// The blocks of `text`, in order. A block without its END line, or whose END
/// label differs, is reported as a block that failed.
pub fn blocks(text: &str) -> Vec<Block> {
    let mut blocks = Vec::new();
    let mut lines = text.lines().enumerate();
    while let Some((index, line)) = lines.next() {
        let Some(label) = label_of(line, "-----BEGIN ") else {
            continue;
        };
        let mut body = String::new();
        let mut der = Err(format!("no \"-----END {label}-----\" line"));
        for (_, line) in lines.by_ref() {
            if let Some(end) = label_of(line, "-----END ") {
                der =
                    if end == label { decode_base64(&body) } else { Err(format!("BEGIN {label} closed by END {end}")) };
                break;
            }
            // RFC 1421 headers ("Proc-Type: 4,ENCRYPTED") mark legacy encrypted keys.
            if line.contains(':') {
                der = Err(format!("header line \"{}\" (an encrypted legacy block)", line.trim()));
                for (_, line) in lines.by_ref() {
                    if label_of(line, "-----END ").is_some() {
                        break;
                    }
                }
                break;
            }
            body.push_str(line);
        }
        blocks.push(Block { label: label.to_string(), line: index + 1, der });
    }
    blocks
}

fn sextet(c: u8) -> Option<u32> {
    Some(u32::from(match c {
        b'A'..=b'Z' => c - b'A',
        b'a'..=b'z' => c - b'a' + 26,
        b'0'..=b'9' => c - b'0' + 52,
        b'+' => 62,
        b'/' => 63,
        _ => return None,
    }))
}

/// Standard base64 with `=` padding; whitespace is skipped. Fails on any
/// other character, on data after the padding, and on a dangling sextet.
pub fn decode_base64(text: &str) -> Result<Vec<u8>, String> {
    let mut out = Vec::with_capacity(text.len() / 4 * 3);
    let mut acc = 0u32;
    let mut bits = 0u32;
    let mut padding = 0usize;
    for (i, c) in text.bytes().enumerate() {
        if c.is_ascii_whitespace() {
            continue;
        }
        if c == b'=' {
            padding += 1;
            continue;
        }
        if padding > 0 {
            return Err(format!("base64 data after '=' padding (character {i})"));
        }
        let value = sextet(c).ok_or_else(|| format!("invalid base64 character {:?} (character {i})", c as char))?;
        acc = (acc << 6) | value;
        bits += 6;
        if bits >= 8 {
            bits -= 8;
            out.push((acc >> bits) as u8);
            acc &= (1 << bits) - 1;
        }
    }
    // 0, 2 or 4 bits may be left over (from 0, 2 or 3 characters in the last group).
    if bits >= 6 || padding > 2 {
        return Err("truncated base64 data".to_string());
    }
    Ok(out)
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn base64() {
        let cases: [(&str, Option<&[u8]>); 9] = [
            ("", Some(b"")),
            ("TWFu", Some(b"Man")),
            ("TWE=", Some(b"Ma")),
            ("TQ==", Some(b"M")),
            ("TW\nFu\r\nTQ==\n", Some(b"ManM")),
            ("TQ", Some(b"M")),
            ("T", None),
            ("TQ==TQ==", None),
            ("TW*u", None),
        ];
        for (text, want) in cases {
            assert_eq!(decode_base64(text).ok().as_deref(), want, "{text:?}");
        }
    }
}
