//! Items of every shape around and under the derives: the scanner must find
//! each derived item whole, and nothing else.
#![allow(dead_code)]
use std::collections::{BTreeMap, BTreeSet};
use tavrin_derive::{Sequence, ValueOrd};

macro_rules! not_a_struct {
    ($name:ident) => {
        struct $name;
    };
}
not_a_struct!(Made);

pub struct Plain {
    pub a: u8,
}

pub const BRACES: Plain = Plain { a: 1 };
static TABLE: [u8; 3] = [1, 2, 3];
type Map = BTreeMap<u8, BTreeSet<u8>>;

impl Plain {
    pub fn get(&self) -> u8 {
        self.a
    }
}

extern "C" {
    fn abs(x: i32) -> i32;
}

pub const fn seven() -> u8 {
    7
}

#[derive(ValueOrd)]
pub struct Generic<'a, T: Fn() -> u8, const N: usize>
where
    T: Clone,
{
    pub call: &'a T,
    pub r#type: [u8; N],
}

#[derive(Sequence)]
pub struct Unit;

#[derive(Sequence)]
pub struct TupleWhere<T>(T)
where
    T: Clone;

#[derive(ValueOrd)]
pub union Both {
    pub a: u8,
    pub b: i8,
}

pub(crate) mod r#inner {
    #[derive(super::Sequence)]
    pub(crate) struct Raw {
        pub(crate) r#match: bool,
    }
}
