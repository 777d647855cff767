//! The members of the workspace, as `cargo metadata` lists them, handed to
//! the C++ side (cli/cargo_members.h) as plain data. Which members are
//! chosen, and everything done with them, is decided there.

use std::os::raw::c_char;
use std::path::Path;
use std::process::{Command, Stdio};

use serde_json::Value;

const MEMBERS_LISTED: u32 = 0;
const MEMBERS_FAILED: u32 = 1;

/// `qm_member`: size 8P, P being the size of a pointer.
#[repr(C)]
struct QmMember {
    name: *const u8,          // offset 0
    name_len: usize,          // P
    version: *const u8,       // 2P
    version_len: usize,       // 3P
    manifest_path: *const u8, // 4P
    manifest_path_len: usize, // 5P
    readme: *const u8,        // 6P, null for none
    readme_len: usize,        // 7P
}

/// `qm_members`: size 5P.
#[repr(C)]
pub struct QmMembers {
    members: *const QmMember, // offset 0
    count: usize,             // P
    message: *const u8,       // 2P
    message_len: usize,       // 3P
    status: u32,              // 4P
}

/// `qm_member_source`: size 2P.
#[repr(C)]
pub struct QmMemberSource {
    list: extern "C" fn(*const c_char, usize) -> *const QmMembers,
    release: extern "C" fn(*const QmMembers),
}

// rustc 1.63 takes a named constant that only these use for dead code.
const _: () = assert!(std::mem::size_of::<QmMember>() == 8 * std::mem::size_of::<usize>());
const _: () = assert!(std::mem::size_of::<QmMembers>() == 5 * std::mem::size_of::<usize>());
const _: () = assert!(std::mem::size_of::<QmMemberSource>() == 2 * std::mem::size_of::<usize>());

/// The source the C++ entry asks.
pub const SOURCE: QmMemberSource = QmMemberSource { list, release };

/// One member as read from cargo's JSON.
struct Member {
    name: String,
    version: String,
    manifest_path: String,
    readme: Option<String>,
}

/// A result of `list`: the header C++ reads comes first, so that a pointer
/// to it is a pointer to the whole, and the texts it points into follow.
#[repr(C)]
struct Listing {
    header: QmMembers,
    entries: Vec<QmMember>,
    members: Vec<Member>,
    message: String,
}

extern "C" fn list(manifest_path: *const c_char, manifest_path_len: usize) -> *const QmMembers {
    let manifest_path = if manifest_path.is_null() {
        None
    } else {
        // SAFETY: C++ passes `manifest_path_len` bytes that live for the call.
        let bytes =
            unsafe { std::slice::from_raw_parts(manifest_path as *const u8, manifest_path_len) };
        Some(String::from_utf8_lossy(bytes).into_owned())
    };
    let read = std::panic::catch_unwind(|| read_members(manifest_path.as_deref()))
        .unwrap_or_else(|_| Err("the list of workspace members could not be read".to_string()));
    let mut listing = Box::new(Listing {
        header: QmMembers {
            members: std::ptr::null(),
            count: 0,
            message: std::ptr::null(),
            message_len: 0,
            status: MEMBERS_LISTED,
        },
        entries: Vec::new(),
        members: Vec::new(),
        message: String::new(),
    });
    match read {
        Ok(members) => listing.members = members,
        Err(message) => {
            listing.message = message;
            listing.header.status = MEMBERS_FAILED;
        }
    }
    let entries: Vec<QmMember> = listing
        .members
        .iter()
        .map(|member| QmMember {
            name: member.name.as_ptr(),
            name_len: member.name.len(),
            version: member.version.as_ptr(),
            version_len: member.version.len(),
            manifest_path: member.manifest_path.as_ptr(),
            manifest_path_len: member.manifest_path.len(),
            readme: member.readme.as_ref().map_or(std::ptr::null(), |r| r.as_ptr()),
            readme_len: member.readme.as_ref().map_or(0, |r| r.len()),
        })
        .collect();
    listing.entries = entries;
    listing.header.members = listing.entries.as_ptr();
    listing.header.count = listing.entries.len();
    listing.header.message = listing.message.as_ptr();
    listing.header.message_len = listing.message.len();
    Box::into_raw(listing) as *const QmMembers
}

extern "C" fn release(members: *const QmMembers) {
    if !members.is_null() {
        // SAFETY: `members` came from `list`, which made it from a Box<Listing>.
        drop(unsafe { Box::from_raw(members as *mut Listing) });
    }
}

/// Runs `cargo metadata --no-deps --format-version 1` through `$CARGO` (which
/// cargo sets for its subcommands), or else `cargo`, and reads its members.
/// Cargo's own messages go to standard error as they are.
fn read_members(manifest_path: Option<&str>) -> Result<Vec<Member>, String> {
    let cargo = std::env::var_os("CARGO").unwrap_or_else(|| "cargo".into());
    let mut command = Command::new(&cargo);
    command.args(["metadata", "--no-deps", "--format-version", "1"]);
    if let Some(path) = manifest_path {
        command.arg("--manifest-path").arg(path);
    }
    let output =
        command.stdin(Stdio::null()).stderr(Stdio::inherit()).output().map_err(|error| {
            format!("Can't run `{} metadata`: {}", cargo.to_string_lossy(), error)
        })?;
    if !output.status.success() {
        return Err("`cargo metadata` failed; its message is above".to_string());
    }
    let metadata: Value = serde_json::from_slice(&output.stdout)
        .map_err(|error| format!("Can't read the output of `cargo metadata`: {}", error))?;
    let unreadable =
        || "Can't read the output of `cargo metadata`: not the format it has".to_string();
    let packages = metadata["packages"].as_array().ok_or_else(unreadable)?;
    let ids = metadata["workspace_members"].as_array().ok_or_else(unreadable)?;
    let by_id: std::collections::HashMap<&str, &Value> = packages
        .iter()
        .filter_map(|package| package["id"].as_str().map(|id| (id, package)))
        .collect();
    let mut members = Vec::with_capacity(ids.len());
    for id in ids {
        let package = *id.as_str().and_then(|id| by_id.get(id)).ok_or_else(unreadable)?;
        let text = |key: &str| package[key].as_str().map(str::to_string).ok_or_else(unreadable);
        let manifest_path = text("manifest_path")?;
        let readme = package["readme"].as_str().map(|readme| {
            let folder = Path::new(&manifest_path).parent().unwrap_or_else(|| Path::new(""));
            folder.join(readme).to_string_lossy().into_owned()
        });
        members.push(Member {
            name: text("name")?,
            version: text("version")?,
            manifest_path,
            readme,
        });
    }
    Ok(members)
}
