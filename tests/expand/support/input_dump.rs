//! A stand-in for the four derives that records the tokens the compiler
//! hands each of them: one line per call, appended to the file that
//! `TAVRIN_INPUT_DUMP` names, in the layout of `tavrin-expand --input`.
extern crate proc_macro;

use proc_macro::{Delimiter, Spacing, TokenStream, TokenTree};
use std::io::Write;

fn render(stream: TokenStream, out: &mut String) {
    for tree in stream {
        match tree {
            TokenTree::Group(group) => {
                let (open, close) = match group.delimiter() {
                    Delimiter::Parenthesis => ("(", ")"),
                    Delimiter::Bracket => ("[", "]"),
                    Delimiter::Brace => ("{", "}"),
                    Delimiter::None => ("(/*none*/", "/*none*/)"),
                };
                out.push_str(open);
                out.push(' ');
                render(group.stream(), out);
                out.push_str(close);
                out.push(' ');
            }
            TokenTree::Punct(punct) => {
                out.push(punct.as_char());
                if punct.spacing() == Spacing::Alone {
                    out.push(' ');
                }
            }
            other => {
                out.push_str(&other.to_string());
                out.push(' ');
            }
        }
    }
}

fn record(derive: &str, input: TokenStream) -> TokenStream {
    let mut line = format!("{derive} ");
    render(input, &mut line);
    let path = std::env::var("TAVRIN_INPUT_DUMP").expect("TAVRIN_INPUT_DUMP names the dump file");
    let mut file = std::fs::OpenOptions::new().create(true).append(true).open(path).expect("dump file");
    writeln!(file, "{}", line.trim_end()).expect("dump written");
    TokenStream::new()
}

#[proc_macro_derive(Choice, attributes(asn1))]
pub fn choice(input: TokenStream) -> TokenStream {
    record("Choice", input)
}

#[proc_macro_derive(Enumerated, attributes(asn1))]
pub fn enumerated(input: TokenStream) -> TokenStream {
    record("Enumerated", input)
}

#[proc_macro_derive(Sequence, attributes(asn1))]
pub fn sequence(input: TokenStream) -> TokenStream {
    record("Sequence", input)
}

#[proc_macro_derive(ValueOrd, attributes(asn1))]
pub fn value_ord(input: TokenStream) -> TokenStream {
    record("ValueOrd", input)
}
