//! The one crossing into C++ (frontend/bridge.h): the input tokens go over as
//! a flat array, and C++'s one result comes back as tokens. Nothing here
//! decides anything about the macro.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

const KIND_GROUP: u8 = 0;
const KIND_IDENT: u8 = 1;
const KIND_PUNCT: u8 = 2;
const KIND_LITERAL: u8 = 3;

const DELIMITER_PARENTHESIS: u8 = 0;
const DELIMITER_BRACE: u8 = 1;
const DELIMITER_BRACKET: u8 = 2;
const DELIMITER_NONE: u8 = 3;

const SPACING_ALONE: u8 = 0;
const SPACING_JOINT: u8 = 1;

const EXPANSION_LITERAL: u32 = 0;
const EXPANSION_ARGUMENT_ERROR: u32 = 1;
const EXPANSION_ERROR: u32 = 2;

const CALL_SITE: usize = usize::MAX;

/// `qm_token`: size 3P + 8, P being the size of a pointer.
#[repr(C)]
struct QmToken {
    text: *const u8,  // offset 0
    text_len: usize,  // P
    group_len: usize, // 2P
    punct: u32,       // 3P
    kind: u8,         // 3P + 4
    spacing: u8,      // 3P + 5
    delimiter: u8,    // 3P + 6
}

/// `qm_expansion`: size 4P.
#[repr(C)]
struct QmExpansion {
    text: *const u8, // offset 0
    text_len: usize, // P
    anchor: usize,   // 2P
    kind: u32,       // 3P
}

// rustc 1.63 takes a named constant that only these use for dead code.
const _: () = assert!(std::mem::size_of::<QmToken>() == 3 * std::mem::size_of::<usize>() + 8);
const _: () = assert!(std::mem::size_of::<QmExpansion>() == 4 * std::mem::size_of::<usize>());

extern "C" {
    fn quillmark_expand(tokens: *const QmToken, count: usize) -> *const QmExpansion;
    fn quillmark_expansion_free(expansion: *const QmExpansion);
}

/// Runs the macro over its input.
pub fn expand(input: TokenStream) -> TokenStream {
    let input = Input::new(input);
    // SAFETY: the array and the texts it points to live until the call returns.
    let result = unsafe { quillmark_expand(input.tokens.as_ptr(), input.tokens.len()) };
    // SAFETY: C++ returns a valid result, which it owns until it is freed here.
    let (kind, anchor, text) = unsafe {
        let expansion = &*result;
        let text = if expansion.text_len == 0 {
            String::new()
        } else {
            let bytes = std::slice::from_raw_parts(expansion.text, expansion.text_len);
            String::from_utf8_lossy(bytes).into_owned()
        };
        let fields = (expansion.kind, expansion.anchor, text);
        quillmark_expansion_free(result);
        fields
    };
    match kind {
        EXPANSION_LITERAL => TokenTree::Literal(Literal::string(&text)).into(),
        EXPANSION_ARGUMENT_ERROR | EXPANSION_ERROR => {
            let span = if anchor == CALL_SITE { Span::call_site() } else { input.spans[anchor] };
            compile_error(&text, span, kind == EXPANSION_ERROR)
        }
        _ => unreachable!("quillmark: unknown expansion kind {}", kind),
    }
}

/// `compile_error!{"message"}`, behind the path `::core::` when `from_core`,
/// every token at `span`.
fn compile_error(message: &str, span: Span, from_core: bool) -> TokenStream {
    let punct = |ch, spacing| {
        let mut punct = Punct::new(ch, spacing);
        punct.set_span(span);
        TokenTree::Punct(punct)
    };
    let mut text = Literal::string(message);
    text.set_span(span);
    let mut body = Group::new(Delimiter::Brace, TokenTree::Literal(text).into());
    body.set_span(span);
    let mut trees = Vec::new();
    if from_core {
        trees.extend([
            punct(':', Spacing::Joint),
            punct(':', Spacing::Alone),
            TokenTree::Ident(Ident::new("core", span)),
            punct(':', Spacing::Joint),
            punct(':', Spacing::Alone),
        ]);
    }
    trees.extend([
        TokenTree::Ident(Ident::new("compile_error", span)),
        punct('!', Spacing::Alone),
        TokenTree::Group(body),
    ]);
    trees.into_iter().collect()
}

/// The input as C++ reads it: every tree in source order, a group followed
/// by its contents, with the span of each kept on this side.
struct Input {
    tokens: Vec<QmToken>,
    spans: Vec<Span>,
    /// Backs the texts that `tokens` point to.
    _texts: Vec<String>,
}

impl Input {
    fn new(stream: TokenStream) -> Input {
        let mut input = Input { tokens: Vec::new(), spans: Vec::new(), _texts: Vec::new() };
        // The open groups, innermost last: the rest of each, and its index.
        let mut open: Vec<(proc_macro::token_stream::IntoIter, Option<usize>)> =
            vec![(stream.into_iter(), None)];
        while let Some((trees, group)) = open.last_mut() {
            let tree = match trees.next() {
                Some(tree) => tree,
                None => {
                    if let Some(index) = *group {
                        input.tokens[index].group_len = input.tokens.len() - index - 1;
                    }
                    open.pop();
                    continue;
                }
            };
            let index = input.tokens.len();
            input.spans.push(tree.span());
            let mut token = QmToken {
                text: std::ptr::null(),
                text_len: 0,
                group_len: 0,
                punct: 0,
                kind: KIND_GROUP,
                spacing: SPACING_ALONE,
                delimiter: DELIMITER_NONE,
            };
            let text = match &tree {
                TokenTree::Group(g) => {
                    token.delimiter = match g.delimiter() {
                        Delimiter::Parenthesis => DELIMITER_PARENTHESIS,
                        Delimiter::Brace => DELIMITER_BRACE,
                        Delimiter::Bracket => DELIMITER_BRACKET,
                        Delimiter::None => DELIMITER_NONE,
                    };
                    None
                }
                TokenTree::Ident(i) => {
                    token.kind = KIND_IDENT;
                    Some(i.to_string())
                }
                TokenTree::Punct(p) => {
                    token.kind = KIND_PUNCT;
                    token.punct = u32::from(p.as_char());
                    if p.spacing() == Spacing::Joint {
                        token.spacing = SPACING_JOINT;
                    }
                    None
                }
                TokenTree::Literal(l) => {
                    token.kind = KIND_LITERAL;
                    Some(l.to_string())
                }
            };
            if let Some(text) = text {
                // The String's buffer stays where it is when `_texts` grows.
                token.text = text.as_ptr();
                token.text_len = text.len();
                input._texts.push(text);
            }
            input.tokens.push(token);
            if let TokenTree::Group(g) = tree {
                open.push((g.stream().into_iter(), Some(index)));
            }
        }
        input
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::mem::MaybeUninit;
    use std::ptr::addr_of;

    #[test]
    fn layout_is_the_one_bridge_h_declares() {
        const P: usize = std::mem::size_of::<usize>();
        let token = MaybeUninit::<QmToken>::uninit();
        let t = token.as_ptr();
        let expansion = MaybeUninit::<QmExpansion>::uninit();
        let e = expansion.as_ptr();
        // SAFETY: only the addresses of the fields are taken; nothing is read.
        let (token_offsets, expansion_offsets) = unsafe {
            let at = |field: *const u8, base: *const u8| field as usize - base as usize;
            let tb = t.cast::<u8>();
            let eb = e.cast::<u8>();
            (
                [
                    at(addr_of!((*t).text).cast(), tb),
                    at(addr_of!((*t).text_len).cast(), tb),
                    at(addr_of!((*t).group_len).cast(), tb),
                    at(addr_of!((*t).punct).cast(), tb),
                    at(addr_of!((*t).kind).cast(), tb),
                    at(addr_of!((*t).spacing).cast(), tb),
                    at(addr_of!((*t).delimiter).cast(), tb),
                ],
                [
                    at(addr_of!((*e).text).cast(), eb),
                    at(addr_of!((*e).text_len).cast(), eb),
                    at(addr_of!((*e).anchor).cast(), eb),
                    at(addr_of!((*e).kind).cast(), eb),
                ],
            )
        };
        assert_eq!(token_offsets, [0, P, 2 * P, 3 * P, 3 * P + 4, 3 * P + 5, 3 * P + 6]);
        assert_eq!(expansion_offsets, [0, P, 2 * P, 3 * P]);
    }
}
