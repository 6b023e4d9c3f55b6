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

/// Reads `N` ASCII digits as a number.
fn digits(bytes: &[u8]) -> Option<u16> {
    bytes.iter().try_fold(0u16, |acc, b| {
        b.is_ascii_digit().then(|| acc * 10 + u16::from(b - b'0'))
    })
}

/// Parses `YYYYMMDDHHMMSSZ` with `year_digits` of 2 or 4.
fn parse_time(content: &[u8], year_digits: usize) -> Option<DateTime> {
    if content.len() != year_digits + 11 || content.last() != Some(&b'Z') {
        return None;
    }
    let year = digits(content.get(..year_digits)?)?;
    let field = |i: usize| -> Option<u8> {
        let start = year_digits + 2 * i;
        digits(content.get(start..start + 2)?).and_then(|v| u8::try_from(v).ok())
    };
    let year = if year_digits == 2 {
        // RFC 5280: YY of 50 or more is 19YY, below 50 is 20YY.
        if year >= 50 { 1900 + year } else { 2000 + year }
    } else {
        year
    };
    DateTime::new(year, field(0)?, field(1)?, field(2)?, field(3)?, field(4)?).ok()
}

fn write_time(time: &DateTime, two_digit_year: bool, writer: &mut impl Writer) -> Result<()> {
    // YYYYMMDDHHMMSSZ; UTCTime drops the century.
    let mut text = [0u8; 15];
    let pairs = [time.year / 100, time.year % 100, time.month.into(), time.day.into(), time.hour.into(), time.minute.into(), time.second.into()];
    for (slot, value) in text.chunks_exact_mut(2).zip(pairs) {
        // Every field is below 100 (years are at most 9999).
        slot.copy_from_slice(&[b'0' + (value / 10) as u8, b'0' + (value % 10) as u8]);
    }
    text[14] = b'Z';
    writer.write(if two_digit_year { text.get(2..).unwrap_or(&[]) } else { &text })
}

macro_rules! time_type {
    ($(#[$doc:meta])* $name:ident, $tag:expr, $year_digits:expr, $range:expr) => {
        $(#[$doc])*
        #[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
        pub struct $name(DateTime);

        impl $name {
            /// The time, if this type can represent it
            /// ([`ErrorKind::TimeInvalid`] otherwise).
            pub fn new(time: DateTime) -> Result<Self> {
                if $range.contains(&time.year) {
                    Ok($name(time))
                } else {
                    Err(Error::new(ErrorKind::TimeInvalid { tag: $tag }))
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

        impl<'a> DecodeValue<'a> for $name {
            fn decode_value<R: Reader<'a>>(reader: &mut R, header: Header) -> Result<Self> {
                let (content, position) = read_content(reader, header)?;
                parse_time(content, $year_digits)
                    .map($name)
                    .ok_or_else(|| error_at(ErrorKind::TimeInvalid { tag: $tag }, position, 0))
            }
        }

        impl EncodeValue for $name {
            fn value_len(&self) -> Result<Length> {
                Ok(Length::new($year_digits + 11))
            }

            fn encode_value(&self, writer: &mut impl Writer) -> Result<()> {
                write_time(&self.0, $year_digits == 2, writer)
            }
        }

        impl_fixed_tag!($tag => $name);
        impl_value_ord!($name);
        impl_inherent_decode!($name);

        impl fmt::Display for $name {
            fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
                fmt::Display::fmt(&self.0, f)
            }
        }

        impl From<$name> for DateTime {
            fn from(time: $name) -> DateTime {
                time.0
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

        /// Sub-second parts are dropped.
        impl TryFrom<SystemTime> for $name {
            type Error = Error;

            fn try_from(time: SystemTime) -> Result<Self> {
                DateTime::from_system_time(time)
                    .map_err(|_| Error::new(ErrorKind::TimeInvalid { tag: $tag }))
                    .and_then($name::new)
            }
        }

        /// Sub-second parts are dropped.
        impl TryFrom<&SystemTime> for $name {
            type Error = Error;

            fn try_from(time: &SystemTime) -> Result<Self> {
                $name::try_from(*time)
            }
        }
    };
}

time_type!(
    /// UTCTime in its DER form `YYMMDDHHMMSSZ`: years 1950 to 2049 (YY of 50
    /// or more is 19YY, as RFC 5280 reads it).
    UtcTime, Tag::UtcTime, 2, 1950..=2049u16
);
time_type!(
    /// GeneralizedTime in its DER form `YYYYMMDDHHMMSSZ` (this type keeps
    /// whole seconds, so fractions, which DER would allow, are rejected).
    GeneralizedTime, Tag::GeneralizedTime, 4, 0..=9999u16
);

impl From<UtcTime> for GeneralizedTime {
    fn from(time: UtcTime) -> GeneralizedTime {
        GeneralizedTime(time.0)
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
        for content in [&b"20230229000000Z"[..], b"20240101000000.5Z", b"202401010000Z", b"20240101000000z"] {
            let mut der = vec![0x18, content.len() as u8];
            der.extend_from_slice(content);
            assert!(GeneralizedTime::from_der(&der).is_err(), "{:?}", core::str::from_utf8(content));
        }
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
