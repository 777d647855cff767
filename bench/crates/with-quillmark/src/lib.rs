#![doc = quillmark::quillmark!()]
