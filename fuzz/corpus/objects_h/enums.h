/* Sample enums where LARA is 0, PISTOLS_ANIM is set to 1, and UZI_ANIM follows as 2. */
enum object_types {
  LARA,
  PISTOLS_ANIM = 1,
	UZI_ANIM
};
enum static_types { PLANT0, PLANT1 }
enum broken
