//! The tags a type can decode, as constants, so that a derived SEQUENCE or
//! CHOICE can check at compile time that its decoder tells its components
//! apart.
//!
//! A tag counts here by class and number; its constructed bit does not, as in
//! ASN.1, where two components with the same class and number are ambiguous
//! whatever their encodings. (The decoders agree: a context-specific element
//! with the right number and the wrong constructed bit is an error, not the
//! absence of a field.)
//!
//! A set lists the tags known to be possible. A type whose tags are unknown
//! (one that accepts any tag, such as [`AnyRef`](crate::asn1::AnyRef), or one
//! that declares nothing) has the empty set, so it never takes part in a
//! clash: the check may miss an ambiguity, but never reports one that is not
//! there.

use core::marker::PhantomData;

use crate::asn1::ContextSpecific;
use crate::{FixedTag, Tag};

/// A set of tags, told apart by class and number.
///
/// Numbers below 32 of every class are bits of one word; larger numbers (the
/// multi-octet form, up to 2^32 - 1) are kept in a short sorted list. A set
/// may also hold every tag of a class. A union that would need more room
/// than the list has leaves the extra large numbers out: the set then knows
/// fewer tags than there are, which may miss a clash but never reports one.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub struct TagSet {
    /// Bit `32 * class + number`, classes in the order universal,
    /// application, context-specific, private.
    low: u128,
    /// Bit `class`: every tag of that class.
    classes: u8,
    /// `class << 32 | number` of the tags with numbers of 32 and above,
    /// ascending in `high[..high_len]`, zero after.
    high: [u64; HIGH_CAPACITY],
    high_len: u8,
}

/// How many tags with large numbers a set holds.
const HIGH_CAPACITY: usize = 8;

impl TagSet {
    /// No tag, also the set of a type whose tags are unknown.
    pub const NONE: TagSet = TagSet { low: 0, classes: 0, high: [0; HIGH_CAPACITY], high_len: 0 };

    /// Every context-specific tag.
    pub const CONTEXT_SPECIFIC: TagSet = TagSet { classes: 1 << 2, ..TagSet::NONE };

    /// The set of the one tag of number below 32 whose bit is `bit`:
    /// 32 times its class (universal 0, application 1, context-specific 2,
    /// private 3) plus its number. Generated checks write the tags that
    /// their attributes fix so, which costs the compiler less than a
    /// [`Tag`] to build and take apart.
    pub const fn bit(bit: u32) -> TagSet {
        TagSet { low: 1 << bit, ..TagSet::NONE }
    }

    /// The set of one tag.
    pub const fn of(tag: Tag) -> TagSet {
        let (class, number) = class_and_number(tag);
        if number < 32 {
            return TagSet { low: 1 << (class * 32 + number), ..TagSet::NONE };
        }
        let mut high = [0; HIGH_CAPACITY];
        high[0] = key(class, number);
        TagSet { high, high_len: 1, ..TagSet::NONE }
    }

    /// The set of the tags in `tags`.
    pub const fn of_all(tags: &[Tag]) -> TagSet {
        let mut set = TagSet::NONE;
        let mut i = 0;
        while i < tags.len() {
            set = set.union(TagSet::of(tags[i]));
            i += 1;
        }
        set
    }

    /// The tags of either set.
    pub const fn union(self, other: TagSet) -> TagSet {
        let mut set = TagSet { low: self.low | other.low, classes: self.classes | other.classes, ..self };
        let mut i = 0;
        while i < other.high_len as usize {
            set = set.with_high(other.high[i]);
            i += 1;
        }
        set
    }

    /// Whether some tag is in both sets.
    pub const fn intersects(self, other: TagSet) -> bool {
        if self.low & other.low != 0 || self.classes & other.classes != 0 {
            return true;
        }
        if self.holds_some_of(other.classes) || other.holds_some_of(self.classes) {
            return true;
        }
        let mut i = 0;
        while i < self.high_len as usize {
            if other.holds_high(self.high[i]) {
                return true;
            }
            i += 1;
        }
        false
    }

    /// Whether the set holds the tag of `tag`'s class and number.
    pub const fn contains(self, tag: Tag) -> bool {
        self.intersects(TagSet::of(tag))
    }

    /// `self` with the large-number tag `key`, kept in order; left out when
    /// there is no room.
    const fn with_high(mut self, key: u64) -> TagSet {
        let len = self.high_len as usize;
        let mut at = 0;
        while at < len && self.high[at] < key {
            at += 1;
        }
        if (at < len && self.high[at] == key) || len == HIGH_CAPACITY {
            return self;
        }
        let mut i = len;
        while i > at {
            self.high[i] = self.high[i - 1];
            i -= 1;
        }
        self.high[at] = key;
        self.high_len += 1;
        self
    }

    const fn holds_high(self, key: u64) -> bool {
        let mut i = 0;
        while i < self.high_len as usize {
            if self.high[i] == key {
                return true;
            }
            i += 1;
        }
        false
    }

    /// Whether the set holds a tag of one of the classes of bits `classes`.
    const fn holds_some_of(self, classes: u8) -> bool {
        let mut class = 0;
        while class < 4 {
            if classes & (1 << class) != 0 {
                if (self.low >> (class * 32)) as u32 != 0 {
                    return true;
                }
                let mut i = 0;
                while i < self.high_len as usize {
                    if self.high[i] >> 32 == class as u64 {
                        return true;
                    }
                    i += 1;
                }
            }
            class += 1;
        }
        false
    }

    /// The first of `sets[from..at]` that shares a tag with `sets[at]`:
    /// the component that the one at `at` can be taken for. Generated
    /// checks call it once per component, so that they grow with the
    /// number of components, not with the number of pairs.
    pub const fn first_clash(sets: &[TagSet], from: usize, at: usize) -> Option<usize> {
        let mut i = from;
        while i < at {
            if sets[i].intersects(sets[at]) {
                return Some(i);
            }
            i += 1;
        }
        None
    }
}

/// The message of a clash found by a generated check, written at compile
/// time into `N` bytes (the derive sizes `N` for its longest names), so
/// that one check per component can name whichever earlier component it
/// clashes with.
#[doc(hidden)]
pub struct TagClashMessage<const N: usize> {
    bytes: [u8; N],
    len: usize,
}

impl<const N: usize> TagClashMessage<N> {
    /// `second` can be decoded as the earlier field `first`, which is
    /// `presence` ("OPTIONAL" or "DEFAULT").
    pub const fn sequence(first: &str, presence: &str, second: &str) -> Self {
        Self::new()
            .name(second)
            .text(" can have the same tag as the ")
            .text(presence)
            .text(" field ")
            .name(first)
            .text(" before it: when ")
            .name(first)
            .text(" is absent, ")
            .name(second)
            .text(" would be decoded as ")
            .name(first)
    }

    /// The alternative `second` has a tag of the earlier alternative `first`.
    pub const fn choice(first: &str, second: &str) -> Self {
        Self::new()
            .name(second)
            .text(" has the same tag as the alternative ")
            .name(first)
            .text(": the alternatives of a CHOICE need distinct tags")
    }

    /// The message. Cut at a character boundary should `N` be too small.
    pub const fn as_str(&self) -> &str {
        let (written, _) = self.bytes.split_at(self.len);
        match core::str::from_utf8(written) {
            Ok(text) => text,
            Err(e) => match core::str::from_utf8(written.split_at(e.valid_up_to()).0) {
                Ok(text) => text,
                Err(_) => "",
            },
        }
    }

    const fn new() -> Self {
        TagClashMessage { bytes: [0; N], len: 0 }
    }

    const fn name(self, name: &str) -> Self {
        self.text("`").text(name).text("`")
    }

    const fn text(mut self, text: &str) -> Self {
        let text = text.as_bytes();
        let mut i = 0;
        while i < text.len() && self.len < N {
            self.bytes[self.len] = text[i];
            self.len += 1;
            i += 1;
        }
        self
    }
}

/// The class (0 to 3, universal to private) and number of a tag.
const fn class_and_number(tag: Tag) -> (u32, u32) {
    match tag {
        Tag::Universal { number, .. } => (0, number.value()),
        Tag::Application { number, .. } => (1, number.value()),
        Tag::ContextSpecific { number, .. } => (2, number.value()),
        Tag::Private { number, .. } => (3, number.value()),
        named => (0, named.universal_number()),
    }
}

const fn key(class: u32, number: u32) -> u64 {
    (class as u64) << 32 | number as u64
}

/// The tags with which values of a type appear where it is decoded: those its
/// decoder accepts, and so those that decide whether an `Option` of it is
/// present.
///
/// Every [`FixedTag`] type has its one tag; `Option<T>` has the tags of `T`;
/// a derived CHOICE has the union of its alternatives' tags. A type may
/// implement it with the default, the empty set, which opts out of the check.
pub trait DecodeTags {
    /// The tags; the empty set when they are not known.
    const TAGS: TagSet = TagSet::NONE;
}

impl<T: FixedTag + ?Sized> DecodeTags for T {
    const TAGS: TagSet = TagSet::of(T::TAG);
}

impl<T: DecodeTags> DecodeTags for Option<T> {
    const TAGS: TagSet = T::TAGS;
}

/// Decodes an EXPLICIT context-specific element of any number.
impl<T> DecodeTags for ContextSpecific<T> {
    const TAGS: TagSet = TagSet::CONTEXT_SPECIFIC;
}

/// The [`DecodeTags`] of any type, used by generated code:
/// `<DecodeTagsOf<T>>::TAGS` is `T`'s tags when `T` implements [`DecodeTags`]
/// and, through [`DecodeTagsFallback`] (which must be in scope), the empty
/// set when it does not, so that a field of any type can be checked.
pub struct DecodeTagsOf<T: ?Sized>(PhantomData<T>);

impl<T: DecodeTags + ?Sized> DecodeTagsOf<T> {
    /// `T`'s tags.
    pub const TAGS: TagSet = T::TAGS;
}

/// The empty set for [`DecodeTagsOf`] a type without [`DecodeTags`].
pub trait DecodeTagsFallback {
    /// The empty set.
    const TAGS: TagSet = TagSet::NONE;
}

impl<T: ?Sized> DecodeTagsFallback for DecodeTagsOf<T> {}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::asn1::{AnyRef, Utf8StringRef};
    use crate::{Class, TagNumber};

    #[test]
    fn a_tag_counts_by_class_and_number() {
        // Every tag the runtime can read: the same bit exactly when class and
        // number agree.
        let tags: Vec<Tag> = (0..=u8::MAX).filter_map(|octet| Tag::from_octet(octet).ok()).collect();
        for &a in &tags {
            assert!(TagSet::of(a).contains(a), "{a}");
            // The bit that generated checks write for it.
            let class = [Class::Universal, Class::Application, Class::ContextSpecific, Class::Private]
                .iter()
                .position(|&c| c == a.class())
                .unwrap() as u32;
            assert_eq!(TagSet::bit(32 * class + a.number().value()), TagSet::of(a), "{a}");
            for &b in &tags {
                let same = a.class() == b.class() && a.number() == b.number();
                assert_eq!(TagSet::of(a).intersects(TagSet::of(b)), same, "{a} and {b}");
            }
        }
    }

    #[test]
    fn first_clash_and_its_message() {
        let sets = [TagSet::of(Tag::Integer), TagSet::NONE, TagSet::of(Tag::Boolean), TagSet::of(Tag::Integer)];
        assert_eq!(TagSet::first_clash(&sets, 0, 3), Some(0));
        assert_eq!(TagSet::first_clash(&sets, 1, 3), None);
        assert_eq!(TagSet::first_clash(&sets, 0, 0), None);
        // As the compiler evaluates it in a generated check.
        const MESSAGE: TagClashMessage<200> = TagClashMessage::sequence("a", "DEFAULT", "b");
        assert_eq!(
            MESSAGE.as_str(),
            "`b` can have the same tag as the DEFAULT field `a` before it: when `a` is absent, `b` would be decoded as `a`"
        );
        assert_eq!(
            TagClashMessage::<100>::choice("Small", "Large").as_str(),
            "`Large` has the same tag as the alternative `Small`: the alternatives of a CHOICE need distinct tags"
        );
        // Too small a buffer cuts the message at a character boundary.
        assert_eq!(TagClashMessage::<4>::choice("x", "\u{e9}t\u{e9}").as_str(), "`\u{e9}t");
    }

    #[test]
    fn high_tag_numbers_are_their_own_not_another_class() {
        // A multi-octet number must not land on a low number of the next
        // class, nor overflow: it is a tag of its own class and number.
        let tag = |class: Class, number: u32| class.tag(false, TagNumber::new(number));
        let classes = [Class::Universal, Class::Application, Class::ContextSpecific, Class::Private];
        let numbers = [0, 8, 30, 31, 32, 40, 64, 95, 127, 128, 16383, 16384, u32::MAX];
        for &ca in &classes {
            for &na in &numbers {
                let a = tag(ca, na);
                assert!(TagSet::of(a).contains(a), "{a}");
                for &cb in &classes {
                    for &nb in &numbers {
                        let b = tag(cb, nb);
                        let same = a.class() == b.class() && a.number() == b.number();
                        assert_eq!(TagSet::of(a).intersects(TagSet::of(b)), same, "{a} and {b}");
                    }
                }
            }
        }
        // Every tag of a class meets any tag of that class, of any number.
        let cs = TagSet::CONTEXT_SPECIFIC;
        assert!(cs.contains(tag(Class::ContextSpecific, 5)) && cs.contains(tag(Class::ContextSpecific, 1000)));
        assert!(!cs.contains(tag(Class::Application, 1000)) && !cs.contains(Tag::Integer));
        assert!(TagSet::of(tag(Class::ContextSpecific, 1000)).union(TagSet::of(Tag::Integer)).intersects(cs));
    }

    #[test]
    fn unions_of_large_numbers() {
        let app = |n: u32| Tag::Application { constructed: true, number: TagNumber::new(n) };
        // Order and repetition do not matter.
        let forward = TagSet::of_all(&[app(100), app(200), app(300), app(100)]);
        let backward = TagSet::of_all(&[app(300), app(200), app(100)]);
        assert_eq!(forward, backward);
        assert!(forward.contains(app(200)) && !forward.contains(app(400)));
        // Past the room for them, further large numbers are left out, never
        // taken for others.
        let many: Vec<Tag> = (1000..1020).map(app).collect();
        let set = TagSet::of_all(&many);
        assert!(set.contains(app(1000)));
        assert!(!set.contains(app(2000)) && !set.contains(app(5)));
    }

    #[test]
    fn sets_of_types() {
        use crate::DecodeTagsFallback as _;
        let cs = |n| Tag::ContextSpecific { constructed: false, number: n };
        let cases: [(TagSet, &[Tag], &[Tag]); 6] = [
            (<DecodeTagsOf<u8>>::TAGS, &[Tag::Integer], &[Tag::Enumerated]),
            (<DecodeTagsOf<Option<Utf8StringRef<'static>>>>::TAGS, &[Tag::Utf8String], &[Tag::OctetString]),
            (<DecodeTagsOf<Vec<bool>>>::TAGS, &[Tag::Sequence], &[Tag::Boolean, Tag::Set]),
            (<DecodeTagsOf<ContextSpecific<u8>>>::TAGS, &[cs(TagNumber::N0), cs(TagNumber::N30)], &[Tag::Integer]),
            // Opted out: any tag, or nothing declared.
            (<DecodeTagsOf<AnyRef<'static>>>::TAGS, &[], &[Tag::Integer, Tag::Sequence]),
            (<DecodeTagsOf<Option<AnyRef<'static>>>>::TAGS, &[], &[Tag::Integer]),
        ];
        for (set, inside, outside) in cases {
            for &tag in inside {
                assert!(set.contains(tag), "{set:?} {tag}");
            }
            for &tag in outside {
                assert!(!set.contains(tag), "{set:?} {tag}");
            }
        }
        const BOTH: TagSet = TagSet::of_all(&[Tag::Integer, Tag::Boolean, Tag::Integer]);
        assert_eq!(BOTH, TagSet::of(Tag::Boolean).union(TagSet::of(Tag::Integer)).union(TagSet::NONE));
        assert_eq!(TagSet::of_all(&[]), TagSet::NONE);
    }
}
