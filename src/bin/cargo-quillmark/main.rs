//! `cargo quillmark`: the quillmark command, installed with
//! `cargo install quillmark --features cli`. Everything it does is in the C++
//! of `cli/`; this only passes the arguments and the exit status, and lists
//! a workspace's members from `cargo metadata` when the C++ asks for them.

mod members;

use std::ffi::CString;
use std::os::raw::{c_char, c_int};

extern "C" {
    fn quillmark_command_main(
        argc: c_int,
        argv: *const *const c_char,
        source: *const members::QmMemberSource,
    ) -> c_int;
}

fn main() {
    let arguments: Vec<CString> = std::env::args_os().map(to_c_string).collect();
    let pointers: Vec<*const c_char> = arguments.iter().map(|a| a.as_ptr()).collect();
    let count = c_int::try_from(pointers.len()).expect("too many arguments");
    // SAFETY: `pointers` holds `count` NUL-terminated strings that outlive the call.
    let status = unsafe { quillmark_command_main(count, pointers.as_ptr(), &members::SOURCE) };
    std::process::exit(status);
}

/// An argument as the bytes the C++ side reads: as they are on Unix, UTF-8
/// elsewhere.
fn to_c_string(argument: std::ffi::OsString) -> CString {
    #[cfg(unix)]
    let bytes = {
        use std::os::unix::ffi::OsStringExt;
        argument.into_vec()
    };
    #[cfg(not(unix))]
    let bytes = argument.to_string_lossy().into_owned().into_bytes();
    // An argument cannot hold a NUL; should one, it ends there.
    let end = bytes.iter().position(|&b| b == 0).unwrap_or(bytes.len());
    CString::new(&bytes[..end]).expect("no NUL left")
}
