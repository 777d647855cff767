#![doc = cc_peer_macro::peer!()]
