// The value must be a string literal whose text contains `{feature}`.
const NO_PLACEHOLDER: &str = quillmark::quillmark!(feature_label = "x");
const BYTE_STRING: &str = quillmark::quillmark!(feature_label = b"{feature}");
const RAW_BYTE_STRING: &str = quillmark::quillmark!(feature_label = br"{feature}");
const CHAR: &str = quillmark::quillmark!(feature_label = 'x');
const NUMBER: &str = quillmark::quillmark!(feature_label = 1);
const IDENT: &str = quillmark::quillmark!(feature_label = feature);
const WRONG_CASE: &str = quillmark::quillmark!(feature_label = r"{Feature}");
const SECOND_EQ: &str = quillmark::quillmark!(feature_label = = "{feature}");

fn main() {}
