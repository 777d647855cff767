// After `feature_label` comes `=`: a colon is pointed at, a missing `=` is
// reported at the whole invocation.
const COLON: &str = quillmark::quillmark!(feature_label: "{feature}");
const MISSING: &str = quillmark::quillmark!(feature_label);

fn main() {}
