//! UTCTime, GeneralizedTime and the calendar time they carry.

use core::fmt;
use std::time::{Duration, SystemTime, UNIX_EPOCH};

use crate::traits::{error_at, impl_fixed_tag, impl_inherent_decode, impl_value_ord, read_content};
use crate::{DecodeValue, EncodeValue, Error, ErrorKind, Header, Length, Reader, Result, Tag, Writer};

/// A UTC calendar time to the second, years 0 to 9999 (proleptic Gregorian).
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct DateTime {
    year: u16,
    month: u8,
    day: u8,
    hour: u8,
    minute: u8,
    second: u8,
}

fn is_leap(year: u16) -> bool {
    year.is_multiple_of(4) && (!year.is_multiple_of(100) || year.is_multiple_of(400))
}

fn days_in_month(year: u16, month: u8) -> u8 {
    match month {
        2 if is_leap(year) => 29,
        2 => 28,
        4 | 6 | 9 | 11 => 30,
        _ => 31,
    }
}

impl DateTime {
    /// A time, checked field by field (month 1-12, day within the month, hour
    /// below 24, minute and second below 60; no leap seconds). Fails with
    /// [`ErrorKind::TimeInvalid`] under [`Tag::GeneralizedTime`].
    pub fn new(year: u16, month: u8, day: u8, hour: u8, minute: u8, second: u8) -> Result<Self> {
        let valid = year <= 9999
            && (1..=12).contains(&month)
            && day >= 1
            && day <= days_in_month(year, month)
            && hour < 24
            && minute < 60
            && second < 60;
        if valid {
            Ok(DateTime { year, month, day, hour, minute, second })
        } else {
            Err(Error::new(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime }))
        }
    }

    /// Year.
    pub fn year(&self) -> u16 {
        self.year
    }
    /// Month, 1 to 12.
    pub fn month(&self) -> u8 {
        self.month
    }
    /// Day of the month, from 1.
    pub fn day(&self) -> u8 {
        self.day
    }
    /// Hour, 0 to 23.
    pub fn hour(&self) -> u8 {
        self.hour
    }
    /// Minute, 0 to 59.
    pub fn minute(&self) -> u8 {
        self.minute
    }
    /// Second, 0 to 59.
    pub fn second(&self) -> u8 {
        self.second
    }

    /// Seconds since 1970-01-01T00:00:00Z (negative before).
    pub fn unix_seconds(&self) -> i64 {
        // Days from civil (H. Hinnant's algorithm), on years shifted to start in March.
        let year = i64::from(self.year) - i64::from(self.month <= 2);
        let era = year.div_euclid(400);
        let year_of_era = year.rem_euclid(400);
        let month = i64::from(self.month);
        let day_of_year = (153 * (if month > 2 { month - 3 } else { month + 9 }) + 2) / 5 + i64::from(self.day) - 1;
        let day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
        let days = era * 146_097 + day_of_era - 719_468;
        days * 86_400 + i64::from(self.hour) * 3600 + i64::from(self.minute) * 60 + i64::from(self.second)
    }

    /// The time `seconds` after 1970-01-01T00:00:00Z, if within years 0 to 9999.
    pub fn from_unix_seconds(seconds: i64) -> Result<Self> {
        let invalid = Error::new(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime });
        // Years 0..=9999 span about ±320 billion seconds; reject far values first.
        if !(-62_167_219_200..=253_402_300_799).contains(&seconds) {
            return Err(invalid);
        }
        let days = seconds.div_euclid(86_400);
        let secs = seconds.rem_euclid(86_400);
        // Civil from days (H. Hinnant's algorithm).
        let z = days + 719_468;
        let era = z.div_euclid(146_097);
        let day_of_era = z.rem_euclid(146_097);
        let year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36_524 - day_of_era / 146_096) / 365;
        let day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
        let mp = (5 * day_of_year + 2) / 153;
        let day = day_of_year - (153 * mp + 2) / 5 + 1;
        let month = if mp < 10 { mp + 3 } else { mp - 9 };
        let year = year_of_era + era * 400 + i64::from(month <= 2);
        let narrow = |v: i64| u8::try_from(v).map_err(|_| invalid);
        DateTime::new(
            u16::try_from(year).map_err(|_| invalid)?,
            narrow(month)?,
            narrow(day)?,
            narrow(secs / 3600)?,
            narrow(secs % 3600 / 60)?,
            narrow(secs % 60)?,
        )
    }

    /// This time as a `SystemTime`.
    pub fn to_system_time(&self) -> Result<SystemTime> {
        let seconds = self.unix_seconds();
        let offset = Duration::from_secs(seconds.unsigned_abs());
        let time = if seconds >= 0 { UNIX_EPOCH.checked_add(offset) } else { UNIX_EPOCH.checked_sub(offset) };
        time.ok_or(Error::new(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime }))
    }

    /// The second that `time` falls in (sub-second parts are dropped).
    pub fn from_system_time(time: SystemTime) -> Result<Self> {
        let invalid = Error::new(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime });
        let seconds = match time.duration_since(UNIX_EPOCH) {
            Ok(after) => i64::try_from(after.as_secs()).map_err(|_| invalid)?,
            Err(before) => {
                // Round toward the earlier second.
                let before = before.duration();
                let whole = i64::try_from(before.as_secs()).map_err(|_| invalid)?;
                -whole - i64::from(before.subsec_nanos() > 0)
            }
        };
        DateTime::from_unix_seconds(seconds)
    }
}

impl fmt::Display for DateTime {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(
            f,
            "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z",
            self.year, self.month, self.day, self.hour, self.minute, self.second
        )
    }
}

/// Reads ASCII digits as a number.
fn digits(bytes: &[u8]) -> Option<u16> {
    bytes.iter().try_fold(0u16, |acc, b| {
        b.is_ascii_digit().then(|| acc * 10 + u16::from(b - b'0'))
    })
}

/// The most fraction digits a GeneralizedTime keeps: nanoseconds.
const MAX_FRACTION_DIGITS: usize = 9;

/// Parses `YYYYMMDDHHMMSS` (with `year_digits` of 2 or 4) followed by the rest
/// of the content, which `rest` parses into the sub-second part.
fn parse_time(content: &[u8], year_digits: usize, rest: fn(&[u8]) -> Option<u32>) -> Option<(DateTime, u32)> {
    let (base, tail) = content.split_at_checked(year_digits + 10)?;
    let year = digits(base.get(..year_digits)?)?;
    let field = |i: usize| -> Option<u8> {
        let start = year_digits + 2 * i;
        digits(base.get(start..start + 2)?).and_then(|v| u8::try_from(v).ok())
    };
    let year = if year_digits == 2 {
        // RFC 5280: YY of 50 or more is 19YY, below 50 is 20YY.
        if year >= 50 { 1900 + year } else { 2000 + year }
    } else {
        year
    };
    let time = DateTime::new(year, field(0)?, field(1)?, field(2)?, field(3)?, field(4)?).ok()?;
    Some((time, rest(tail)?))
}

/// The end of a UTCTime: `Z` alone.
fn whole_seconds(tail: &[u8]) -> Option<u32> {
    (tail == b"Z").then_some(0)
}

/// The end of a GeneralizedTime in DER: `Z`, or `.`, one to nine digits the
/// last of which is not 0, and `Z`. Gives the nanoseconds.
fn fraction(tail: &[u8]) -> Option<u32> {
    let (zone, rest) = tail.split_last()?;
    if *zone != b'Z' {
        return None;
    }
    let Some((dot, fraction)) = rest.split_first() else {
        return Some(0);
    };
    let valid = *dot == b'.'
        && (1..=MAX_FRACTION_DIGITS).contains(&fraction.len())
        && fraction.iter().all(u8::is_ascii_digit)
        && fraction.last() != Some(&b'0');
    if !valid {
        return None;
    }
    let value = fraction.iter().fold(0u32, |acc, b| acc * 10 + u32::from(b - b'0'));
    Some(value * 10u32.pow((MAX_FRACTION_DIGITS - fraction.len()) as u32))
}

/// The fraction digits of `nanos` in DER form: no trailing zeros, none at all
/// for whole seconds.
fn fraction_digits(nanos: u32) -> String {
    if nanos == 0 {
        return String::new();
    }
    let text = format!(".{nanos:09}");
    text.trim_end_matches('0').to_owned()
}

/// Number of octets of the fraction in DER form (the `.` included), 0 for
/// whole seconds.
fn fraction_len(nanos: u32) -> usize {
    if nanos == 0 {
        return 0;
    }
    1 + MAX_FRACTION_DIGITS - trailing_decimal_zeros(nanos)
}

/// Number of trailing decimal zeros of `value` (not 0).
fn trailing_decimal_zeros(mut value: u32) -> usize {
    let mut zeros = 0;
    while value != 0 && value.is_multiple_of(10) {
        value /= 10;
        zeros += 1;
    }
    zeros
}

fn write_time(time: &DateTime, two_digit_year: bool, nanos: u32, writer: &mut impl Writer) -> Result<()> {
    // YYYYMMDDHHMMSS, the fraction, Z; UTCTime drops the century.
    let mut text = [0u8; 15 + MAX_FRACTION_DIGITS + 1];
    let pairs = [time.year / 100, time.year % 100, time.month.into(), time.day.into(), time.hour.into(), time.minute.into(), time.second.into()];
    for (slot, value) in text.chunks_exact_mut(2).zip(pairs) {
        // Every field is below 100 (years are at most 9999).
        slot.copy_from_slice(&[b'0' + (value / 10) as u8, b'0' + (value % 10) as u8]);
    }
    let mut len = 14;
    if nanos != 0 {
        text[len] = b'.';
        let digits = MAX_FRACTION_DIGITS - trailing_decimal_zeros(nanos);
        let mut value = nanos / 10u32.pow((MAX_FRACTION_DIGITS - digits) as u32);
        for slot in text.iter_mut().skip(len + 1).take(digits).rev() {
            *slot = b'0' + (value % 10) as u8;
            value /= 10;
        }
        len += 1 + digits;
    }
    text[len] = b'Z';
    let start = if two_digit_year { 2 } else { 0 };
    writer.write(text.get(start..len + 1).unwrap_or(&[]))
}

/// UTCTime in its DER form `YYMMDDHHMMSSZ`: years 1950 to 2049 (YY of 50 or
/// more is 19YY, as RFC 5280 reads it), whole seconds.
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct UtcTime(DateTime);

impl UtcTime {
    /// The time, if this type can represent it (years 1950 to 2049,
    /// [`ErrorKind::TimeInvalid`] otherwise).
    pub fn new(time: DateTime) -> Result<Self> {
        if (1950..=2049).contains(&time.year) {
            Ok(UtcTime(time))
        } else {
            Err(Error::new(ErrorKind::TimeInvalid { tag: Tag::UtcTime }))
        }
    }

    /// The calendar time.
    pub fn to_date_time(&self) -> DateTime {
        self.0
    }

    /// The time as a `SystemTime`.
    pub fn to_system_time(&self) -> Result<SystemTime> {
        self.0.to_system_time()
    }
}

impl<'a> DecodeValue<'a> for UtcTime {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        parse_time(content, 2, whole_seconds)
            .map(|(time, _)| UtcTime(time))
            .ok_or_else(|| error_at(ErrorKind::TimeInvalid { tag: Tag::UtcTime }, position, 0))
    }
}

impl EncodeValue for UtcTime {
    fn value_len(&self) -> Result<Length> {
        Ok(Length::new(13))
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        write_time(&self.0, true, 0, writer)
    }
}

impl fmt::Display for UtcTime {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        fmt::Display::fmt(&self.0, f)
    }
}

/// GeneralizedTime in its DER form: `YYYYMMDDHHMMSSZ`, or with a fraction of
/// a second, `YYYYMMDDHHMMSS.fZ` (X.690 11.7: a `.` and at least one digit,
/// the last not 0). The fraction is kept to the nanosecond, so decoding
/// accepts up to nine fraction digits, and encoding writes the fraction back
/// (without trailing zeros, and none for whole seconds).
///
/// RFC 5280 wants whole seconds in certificates: [`GeneralizedTime::new`]
/// gives them; [`GeneralizedTime::with_nanoseconds`] and the conversion from
/// `SystemTime` keep a fraction.
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct GeneralizedTime {
    time: DateTime,
    nanos: u32,
}

impl GeneralizedTime {
    /// The time, in whole seconds.
    pub fn new(time: DateTime) -> Result<Self> {
        GeneralizedTime::with_nanoseconds(time, 0)
    }

    /// The time plus `nanoseconds` (below 10^9; [`ErrorKind::TimeInvalid`]
    /// otherwise).
    pub fn with_nanoseconds(time: DateTime, nanoseconds: u32) -> Result<Self> {
        if nanoseconds < 1_000_000_000 {
            Ok(GeneralizedTime { time, nanos: nanoseconds })
        } else {
            Err(Error::new(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime }))
        }
    }

    /// The calendar time, to the second.
    pub fn to_date_time(&self) -> DateTime {
        self.time
    }

    /// The fraction of the second, in nanoseconds.
    pub fn nanoseconds(&self) -> u32 {
        self.nanos
    }

    /// The time as a `SystemTime`, fraction included.
    pub fn to_system_time(&self) -> Result<SystemTime> {
        self.time
            .to_system_time()?
            .checked_add(Duration::from_nanos(self.nanos.into()))
            .ok_or(Error::new(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime }))
    }
}

impl<'a> DecodeValue<'a> for GeneralizedTime {
    fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
        let (content, position) = read_content(reader, header)?;
        parse_time(content, 4, fraction)
            .map(|(time, nanos)| GeneralizedTime { time, nanos })
            .ok_or_else(|| error_at(ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime }, position, 0))
    }
}

impl EncodeValue for GeneralizedTime {
    fn value_len(&self) -> Result<Length> {
        Length::try_from(15 + fraction_len(self.nanos))
    }

    fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
        write_time(&self.time, false, self.nanos, writer)
    }
}

impl fmt::Display for GeneralizedTime {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let t = &self.time;
        write!(
            f,
            "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}Z",
            t.year, t.month, t.day, t.hour, t.minute, t.second, fraction_digits(self.nanos)
        )
    }
}

/// What the two time types share: tags, ordering, and conversions.
macro_rules! time_conversions {
    ($name:ident, $tag:expr) => {
        impl_fixed_tag!($tag => $name);
        impl_value_ord!($name);
        impl_inherent_decode!($name);

        /// Sub-second parts are dropped.
        impl From<$name> for DateTime {
            fn from(time: $name) -> DateTime {
                time.to_date_time()
            }
        }

        impl TryFrom<$name> for SystemTime {
            type Error = Error;

            fn try_from(time: $name) -> Result<SystemTime> {
                time.to_system_time()
            }
        }

        impl TryFrom<DateTime> for $name {
            type Error = Error;

            fn try_from(time: DateTime) -> Result<Self> {
                $name::new(time)
            }
        }

        impl TryFrom<&DateTime> for $name {
            type Error = Error;

            fn try_from(time: &DateTime) -> Result<Self> {
                $name::new(*time)
            }
        }

        impl TryFrom<&$name> for $name {
            type Error = Error;

            fn try_from(time: &$name) -> Result<Self> {
                Ok(*time)
            }
        }

        impl TryFrom<&SystemTime> for $name {
            type Error = Error;

            fn try_from(time: &SystemTime) -> Result<Self> {
                $name::try_from(*time)
            }
        }
    };
}

/// Sub-second parts are dropped: UTCTime has whole seconds only.
impl TryFrom<SystemTime> for UtcTime {
    type Error = Error;

    fn try_from(time: SystemTime) -> Result<Self> {
        DateTime::from_system_time(time)
            .map_err(|_| Error::new(ErrorKind::TimeInvalid { tag: Tag::UtcTime }))
            .and_then(UtcTime::new)
    }
}

/// To the nanosecond: the fraction is kept, so that a `SystemTime` read from
/// a GeneralizedTime converts back to the same value and encodes to the same
/// bytes. For whole seconds, go through [`DateTime::from_system_time`].
impl TryFrom<SystemTime> for GeneralizedTime {
    type Error = Error;

    fn try_from(time: SystemTime) -> Result<Self> {
        let whole = DateTime::from_system_time(time)?;
        let nanos = match time.duration_since(UNIX_EPOCH) {
            Ok(after) => after.subsec_nanos(),
            // `whole` is the earlier second; the fraction counts from there.
            Err(before) => match before.duration().subsec_nanos() {
                0 => 0,
                sub => 1_000_000_000 - sub,
            },
        };
        GeneralizedTime::with_nanoseconds(whole, nanos)
    }
}

time_conversions!(UtcTime, Tag::UtcTime);
time_conversions!(GeneralizedTime, Tag::GeneralizedTime);

impl From<UtcTime> for GeneralizedTime {
    fn from(time: UtcTime) -> GeneralizedTime {
        GeneralizedTime { time: time.0, nanos: 0 }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::{Decode, Encode};

    #[test]
    fn der_forms() {
        let der = b"\x17\x0d491231235959Z";
        let utc = UtcTime::from_der(der).unwrap();
        assert_eq!(utc.to_date_time(), DateTime::new(2049, 12, 31, 23, 59, 59).unwrap());
        assert_eq!(utc.to_der().unwrap(), der);
        assert_eq!(UtcTime::from_der(b"\x17\x0d500101000000Z").unwrap().to_date_time().year(), 1950);
        let der = b"\x18\x0f20240229120000Z";
        let generalized = GeneralizedTime::from_der(der).unwrap();
        assert_eq!(generalized.to_string(), "2024-02-29T12:00:00Z");
        assert_eq!(generalized.to_der().unwrap(), der);
        assert!(UtcTime::try_from(DateTime::new(2050, 1, 1, 0, 0, 0).unwrap()).is_err());
    }

    #[test]
    fn non_der_times_are_rejected() {
        let utc: [&[u8]; 8] = [
            b"4912312359Z",        // no seconds
            b"491231235959",       // no Z
            b"491231235959+0000",  // offset
            b"491231235959.5Z",    // fraction
            b"491331235959Z",      // month 13
            b"490230000000Z",      // February 30
            b"491231240000Z",      // hour 24
            b"4912312359 9Z",      // not a digit
        ];
        for content in utc {
            let mut der = vec![0x17, content.len() as u8];
            der.extend_from_slice(content);
            let e = UtcTime::from_der(&der).unwrap_err();
            assert_eq!((e.kind(), e.position()), (ErrorKind::TimeInvalid { tag: Tag::UtcTime }, Some(Length::new(2))));
        }
        let generalized: [&[u8]; 12] = [
            b"20230229000000Z",         // February 29 of a common year
            b"202401010000Z",           // no seconds
            b"20240101000000z",         // lower-case zone
            b"20240101000000.50Z",      // trailing zero in the fraction
            b"20240101000000.0Z",       // a zero fraction
            b"20240101000000.Z",        // no fraction digit
            b"20240101000000,5Z",       // comma as decimal sign
            b"20240101000000.5",        // no Z
            b"20240101000000.5+0100",   // offset
            b"20240101000000.5a5Z",     // not a digit
            b"20240101000000.1234567891Z", // beyond nanoseconds
            b"2024010100000.5Z",        // fraction standing in for a seconds digit
        ];
        for content in generalized {
            let mut der = vec![0x18, content.len() as u8];
            der.extend_from_slice(content);
            let e = GeneralizedTime::from_der(&der).unwrap_err();
            let kind = ErrorKind::TimeInvalid { tag: Tag::GeneralizedTime };
            assert_eq!((e.kind(), e.position()), (kind, Some(Length::new(2))), "{:?}", core::str::from_utf8(content));
        }
    }

    #[test]
    fn generalized_time_fractions_are_kept() {
        let cases: [(&[u8], u32, &str); 5] = [
            (b"20240229235959.5Z", 500_000_000, "2024-02-29T23:59:59.5Z"),
            (b"20240229235959.05Z", 50_000_000, "2024-02-29T23:59:59.05Z"),
            (b"19991231000000.123456789Z", 123_456_789, "1999-12-31T00:00:00.123456789Z"),
            (b"00000101000000.000000001Z", 1, "0000-01-01T00:00:00.000000001Z"),
            (b"99991231235959.999Z", 999_000_000, "9999-12-31T23:59:59.999Z"),
        ];
        for (content, nanos, shown) in cases {
            let mut der = vec![0x18, content.len() as u8];
            der.extend_from_slice(content);
            let time = GeneralizedTime::from_der(&der).unwrap();
            assert_eq!((time.nanoseconds(), time.to_string()), (nanos, shown.to_owned()));
            assert_eq!(time.to_der().unwrap(), der);
            let built = GeneralizedTime::with_nanoseconds(time.to_date_time(), nanos).unwrap();
            assert_eq!(built.to_der().unwrap(), der);
        }
        let noon = DateTime::new(2024, 1, 1, 12, 0, 0).unwrap();
        assert!(GeneralizedTime::with_nanoseconds(noon, 1_000_000_000).is_err());
        // Whole seconds are written without a fraction, and order before any fraction.
        let whole = GeneralizedTime::new(noon).unwrap();
        assert_eq!(whole.to_der().unwrap(), b"\x18\x0f20240101120000Z");
        assert!(whole < GeneralizedTime::with_nanoseconds(noon, 1).unwrap());
    }

    #[test]
    fn generalized_time_and_system_time_to_the_nanosecond() {
        for offset in [Duration::new(1_700_000_000, 123_456_789), Duration::new(1, 1)] {
            for time in [UNIX_EPOCH + offset, UNIX_EPOCH - offset] {
                let exact = GeneralizedTime::try_from(time).unwrap();
                assert_eq!(exact.to_system_time().unwrap(), time);
                // Whole seconds: the second the time falls in.
                let whole = DateTime::from_system_time(time).unwrap();
                assert_eq!(whole, exact.to_date_time());
                let fraction = Duration::from_nanos(exact.nanoseconds().into());
                assert_eq!(whole.to_system_time().unwrap(), time - fraction);
            }
        }
        let before = GeneralizedTime::try_from(UNIX_EPOCH - Duration::new(0, 250_000_000)).unwrap();
        assert_eq!(before.to_string(), "1969-12-31T23:59:59.75Z");
    }

    #[test]
    fn unix_and_system_time_conversions() {
        let cases = [
            (DateTime::new(1970, 1, 1, 0, 0, 0).unwrap(), 0),
            (DateTime::new(2000, 3, 1, 0, 0, 1).unwrap(), 951_868_801),
            (DateTime::new(1969, 12, 31, 23, 59, 59).unwrap(), -1),
            (DateTime::new(0, 1, 1, 0, 0, 0).unwrap(), -62_167_219_200),
            (DateTime::new(9999, 12, 31, 23, 59, 59).unwrap(), 253_402_300_799),
        ];
        for (time, seconds) in cases {
            assert_eq!(time.unix_seconds(), seconds, "{time}");
            assert_eq!(DateTime::from_unix_seconds(seconds).unwrap(), time);
            assert_eq!(DateTime::from_system_time(time.to_system_time().unwrap()).unwrap(), time);
        }
        assert!(DateTime::from_unix_seconds(253_402_300_800).is_err());
        assert!(DateTime::from_unix_seconds(i64::MIN).is_err());
        let now = SystemTime::now();
        let utc = UtcTime::try_from(now).unwrap();
        let back: SystemTime = utc.try_into().unwrap();
        assert!(now.duration_since(back).unwrap() < Duration::from_secs(1));
    }
}
