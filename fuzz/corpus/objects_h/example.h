enum object_types {
	LARA = 0,
	PISTOLS_ANIM,
	// weapons of the player
	UZI_ANIM,
	BADDY_1,
	BADDY_2,
	NUMBER_OBJECTS
} ;

enum static_types {
	PLANT0,
	PLANT1,
	NUMBER_STATIC_OBJECTS
};
