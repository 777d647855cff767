// Nothing may follow the label.
const COMMA: &str = quillmark::quillmark!(feature_label = "{feature}",);
const SECOND_ARG: &str = quillmark::quillmark!(feature_label = "{feature}" feature_label = "{feature}");

fn main() {}
