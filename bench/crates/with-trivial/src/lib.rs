#![doc = trivial_macro::trivial!()]
