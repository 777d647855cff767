// Every accepted form of the argument.
#![doc = quillmark::quillmark!()]

const PLAIN: &str = quillmark::quillmark!(feature_label = "{feature}");
const RAW: &str = quillmark::quillmark!(feature_label = r#"<b>{feature}</b>"#);
const ESCAPED: &str = quillmark::quillmark!(feature_label = "\u{7b}feature}");
const SUFFIXED: &str = quillmark::quillmark!(feature_label = "{feature}"x);
const TWICE: &str = quillmark::quillmark!(feature_label = "<b>{feature}</b> ({feature})");
const SPACED: &str = quillmark::quillmark!(
    feature_label
    =
    "{feature}"
);

fn main() {
    for doc in [PLAIN, RAW, ESCAPED, SUFFIXED, TWICE, SPACED] {
        assert!(!doc.is_empty());
    }
}
