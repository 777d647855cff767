//! A function-like macro that expands to a string literal made in C++.
use proc_macro::{Literal, TokenStream, TokenTree};

extern "C" {
    fn peer_text() -> *const std::os::raw::c_char;
}

#[proc_macro]
pub fn peer(_input: TokenStream) -> TokenStream {
    // SAFETY: peer_text returns a NUL-terminated string that lives forever.
    let text = unsafe { std::ffi::CStr::from_ptr(peer_text()) }.to_string_lossy();
    TokenTree::Literal(Literal::string(&text)).into()
}
