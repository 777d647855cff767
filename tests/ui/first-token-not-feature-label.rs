// The first token must be the identifier `feature_label`.
const OTHER_NAME: &str = quillmark::quillmark!(label = "{feature}");
const RAW_IDENT: &str = quillmark::quillmark!(r#feature_label = "{feature}");
const GROUP: &str = quillmark::quillmark!((feature_label = "{feature}"));
const LITERAL: &str = quillmark::quillmark!("{feature}");
const PUNCT: &str = quillmark::quillmark!(= "{feature}");

fn main() {}
