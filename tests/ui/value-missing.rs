// Nothing after `=`: reported at the whole invocation.
const MISSING: &str = quillmark::quillmark!(feature_label =);

fn main() {}
