//! A function-like macro that expands to an empty string literal.
use proc_macro::TokenStream;

#[proc_macro]
pub fn trivial(_input: TokenStream) -> TokenStream {
    "\"\"".parse().unwrap()
}
