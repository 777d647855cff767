fn main() {
    cc::Build::new().cpp(true).flag("-std=c++17").file("src/peer.cpp").compile("peer");
}
