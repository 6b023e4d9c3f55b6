//! The compile-time check of a derived SEQUENCE or CHOICE whose components
//! take their tags from their types: the derive emits a constant that builds
//! one [`TagClash`] of the components and calls one check per component that
//! can be taken for an earlier one. A check that finds a clash fails the
//! constant's evaluation with the message, at the check's call, which the
//! derive spans at the later component's name.

use crate::{TagClashMessage, TagSet};

/// The components of one derived type that its checks compare: their tag
/// sets, and their names as one text, separated by spaces, each name of an
/// OPTIONAL field preceded by `?` and each of a DEFAULT field by `=`.
/// `N` is the room for the longest message: the default holds those of
/// names up to 150 bytes.
#[doc(hidden)]
pub struct TagClash<'a, const N: usize = 900> {
    sets: &'a [TagSet],
    names: &'a str,
}

impl<'a> TagClash<'a> {
    /// The components, in declaration order, with the default room.
    pub const fn new(sets: &'a [TagSet], names: &'a str) -> Self {
        TagClash { sets, names }
    }
}

impl<'a, const N: usize> TagClash<'a, N> {
    /// The components, in declaration order, with room for `N` bytes of
    /// message.
    pub const fn with_room(sets: &'a [TagSet], names: &'a str) -> Self {
        TagClash { sets, names }
    }

    /// Fails when the SEQUENCE field `at` shares a tag with one of the
    /// fields `from..at` (the OPTIONAL and DEFAULT ones before it in its
    /// run), naming the first such field.
    #[track_caller]
    pub const fn sequence(&self, from: usize, at: usize) {
        if let Some(first) = TagSet::first_clash(self.sets, from, at) {
            let (first, presence) = self.name(first);
            let message = TagClashMessage::<N>::sequence(first, presence, self.name(at).0);
            panic!("{}", message.as_str())
        }
    }

    /// Fails when the CHOICE alternative `at` shares a tag with one of the
    /// alternatives `from..at`, naming the first such alternative.
    #[track_caller]
    pub const fn choice(&self, from: usize, at: usize) {
        if let Some(first) = TagSet::first_clash(self.sets, from, at) {
            let message = TagClashMessage::<N>::choice(self.name(first).0, self.name(at).0);
            panic!("{}", message.as_str())
        }
    }

    /// The name of component `index` and its presence ("OPTIONAL",
    /// "DEFAULT", or empty).
    const fn name(&self, index: usize) -> (&'a str, &'static str) {
        let bytes = self.names.as_bytes();
        let mut start = 0;
        let mut seen = 0;
        while seen < index && start < bytes.len() {
            if bytes[start] == b' ' {
                seen += 1;
            }
            start += 1;
        }
        let mut end = start;
        while end < bytes.len() && bytes[end] != b' ' {
            end += 1;
        }
        let presence = match start < end {
            true if bytes[start] == b'?' => "OPTIONAL",
            true if bytes[start] == b'=' => "DEFAULT",
            _ => "",
        };
        if !presence.is_empty() {
            start += 1;
        }
        // Spaces and markers are ASCII: the cut is at character boundaries.
        let name = bytes.split_at(end).0.split_at(start).1;
        match core::str::from_utf8(name) {
            Ok(name) => (name, presence),
            Err(_) => ("", presence),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::Tag;

    #[test]
    fn names_and_presences_by_index() {
        let clash = TagClash::<8>::with_room(&[], "?a =bb c r#type ?\u{e9}t\u{e9}");
        let names: Vec<_> = (0..5).map(|i| clash.name(i)).collect();
        assert_eq!(
            names,
            [("a", "OPTIONAL"), ("bb", "DEFAULT"), ("c", ""), ("r#type", ""), ("\u{e9}t\u{e9}", "OPTIONAL")]
        );
    }

    #[test]
    fn checks_pass_without_a_clash() {
        // As the compiler evaluates them in a generated constant.
        const _: () = {
            let clash = TagClash::new(
                &[TagSet::of(Tag::Integer), TagSet::NONE, TagSet::of(Tag::Boolean), TagSet::of(Tag::Integer)],
                "?a =b c d",
            );
            TagClash::sequence(&clash, 1, 3);
            TagClash::choice(&clash, 1, 3);
            TagClash::choice(&clash, 0, 0);
        };
    }

    #[test]
    fn a_clash_fails_with_the_message_at_the_check() {
        let sets = [TagSet::of(Tag::Integer), TagSet::NONE, TagSet::of(Tag::Integer)];
        let clash = TagClash::new(&sets, "=a ?b c");
        let sequence = std::panic::catch_unwind(|| TagClash::sequence(&clash, 0, 2)).unwrap_err();
        assert_eq!(
            sequence.downcast_ref::<String>().map(String::as_str),
            Some("`c` can have the same tag as the DEFAULT field `a` before it: when `a` is absent, `c` would be decoded as `a`")
        );
        let choice = std::panic::catch_unwind(|| TagClash::choice(&clash, 0, 2)).unwrap_err();
        assert_eq!(
            choice.downcast_ref::<String>().map(String::as_str),
            Some("`c` has the same tag as the alternative `a`: the alternatives of a CHOICE need distinct tags")
        );
    }
}
