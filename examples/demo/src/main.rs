//! Prints what quillmark made of this crate's Cargo.toml:
//!
//!     cargo run -p quillmark-demo
//!     cargo run -p quillmark-demo --features color,verbose

fn main() {
    print!("{}", quillmark_demo::FEATURES);
    if cfg!(feature = "verbose") {
        let heading = quillmark_demo::highlight("Enabled in this build:");
        println!("\n{} {}", heading, quillmark_demo::enabled().join(", "));
    }
}
